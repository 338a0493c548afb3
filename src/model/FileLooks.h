// Whether a file exists, looked at once per turn of the loop: the rows of a
// page ask about the same few files (icons, head pictures) one after another.
// A file added or removed during a turn counts from the next, as with the
// pictures the framework shows.
#pragma once

#include <string>

bool FileThereThisTurn(const std::u16string& path);
