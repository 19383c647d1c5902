#pragma once

#include <string>

// Where the publisher gets a game's picture found by itself (the cover-art
// lookup, art/art_lookup.h). Called on the publisher's thread; it must
// return at once, whatever the network does.
class ArtSource {
public:
    virtual ~ArtSource() = default;
    // The picture's https:// link for the game `titleId` named `title` (the
    // handheld's title), or empty while none is known. When none is known
    // yet, the source looks for one and calls note_change(Change::art) once it is
    // found, so the next update carries it.
    virtual std::string art_for(const std::string& titleId, const std::string& title) = 0;
};
