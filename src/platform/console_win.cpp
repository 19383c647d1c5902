#include "platform/console.h"

#include <windows.h>

#include "base/wide_text.h"

namespace {

HANDLE stream_handle(StandardStream stream)
{
    return GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool is_console(HANDLE handle)
{
    // A console answers GetConsoleMode; a pipe, a file and NUL do not.
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// `text` with every "\n" written as "\r\n", as Windows programs end lines.
std::string with_crlf(const std::string& text)
{
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

bool write_console(HANDLE console, const std::wstring& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(text.size() - done);
        if (!WriteConsoleW(console, text.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool write_file(HANDLE file, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

bool stdout_is_terminal()
{
    return is_console(stream_handle(StandardStream::output));
}

bool standard_streams_share_target()
{
    const HANDLE output = stream_handle(StandardStream::output);
    const HANDLE error = stream_handle(StandardStream::error);
    if (output == error || (is_console(output) && is_console(error)))
        return true;
    BY_HANDLE_FILE_INFORMATION outputFile;
    BY_HANDLE_FILE_INFORMATION errorFile;
    return GetFileType(output) == FILE_TYPE_DISK && GetFileInformationByHandle(output, &outputFile)
        && GetFileInformationByHandle(error, &errorFile)
        && outputFile.dwVolumeSerialNumber == errorFile.dwVolumeSerialNumber
        && outputFile.nFileIndexHigh == errorFile.nFileIndexHigh && outputFile.nFileIndexLow == errorFile.nFileIndexLow;
}

void console_draw_frame(const std::string& frame)
{
    // The whole screen buffer, scrollback included, becomes blanks in the
    // current colours, and the cursor goes home.
    const HANDLE console = stream_handle(StandardStream::output);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console, &info)) {
        const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        const COORD home{0, 0};
        DWORD written = 0;
        FillConsoleOutputCharacterW(console, L' ', cells, home, &written);
        FillConsoleOutputAttribute(console, info.wAttributes, cells, home, &written);
        SetConsoleCursorPosition(console, home);
    }
    write_standard_stream(StandardStream::output, frame);
}

bool write_standard_stream(StandardStream stream, const std::string& text)
{
    const HANDLE handle = stream_handle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    const std::string lines = with_crlf(text);
    return is_console(handle) ? write_console(handle, wide_from_utf8(lines)) : write_file(handle, lines);
}
