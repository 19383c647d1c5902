/*
 * Checks the two-line record, a program's name and then its process id, as instance_record writes
 * it, read_instance_record parses it and already_running_text turns the result into a message.
 */
#include "core/instance_record.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceRecord, WhatIsWrittenIsReadBack)
{
    const std::string record = instance_record({"the tray program", 1234});
    EXPECT_EQ(record, "the tray program\n1234\n");
    const auto holder = read_instance_record(record);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->program, "the tray program");
    EXPECT_EQ(holder->pid, 1234u);
    EXPECT_EQ(already_running_text(holder), "Orvantel is already running: the tray program, process 1234");
}

// A record caught half-written, or a file that is no record, names no one.
TEST(InstanceRecord, AnythingButAWholeRecordIsUnknown)
{
    // Each text breaks a rule: both lines are filled and end in a newline, the id is all digits,
    // not zero and not too large, and nothing follows.
    for (const char* text : {"", "the tray program", "the tray program\n", "the tray program\n12", "\n1234\n",
                             "the tray program\n\n", "the tray program\n0\n", "the tray program\n12a\n",
                             "the tray program\n1234\nmore\n", "the tray program\n123456789012\n"})
        EXPECT_FALSE(read_instance_record(text)) << text;
    EXPECT_EQ(already_running_text(std::nullopt), "Orvantel is already running");
}

TEST(InstanceRecord, ControlBytesInTheNameReachNoTerminal)
{
    // The escape byte does not make the record invalid; the message is where it must be gone.
    const auto holder = read_instance_record("the \x1b[2Jprogram\n7\n");
    ASSERT_TRUE(holder);
    EXPECT_EQ(already_running_text(holder).find('\x1b'), std::string::npos);
}

} // namespace
