// The words of a scenario line: splitting a line, numbers, quoted texts, packet
// fields and raw bytes as the scenario language writes them.
#pragma once

#include <string>
#include <vector>

#include <zelvo/host/PacketLayout.h>

// A number (decimal, or hexadecimal after 0x) within [low, high]; false otherwise.
bool ParseNumber(const std::string& text, long long low, long long high, long long* value);

// The text of a double-quoted word with JSON escapes; false when malformed.
bool Unquote(const std::string& word, std::u16string* text);

// Splits a line into words at blanks; a double-quoted word may hold blanks and
// JSON escapes, and keeps its quotes (so that str:"a b" stays one word). False
// on an unterminated quote.
bool SplitScenarioWords(const std::string& line, std::vector<std::string>* words);

// A field word as the journal prints it (u32:7 i32:-3 u16:0 u8:0 bool:1
// str:"text" null-str) as a packet field; false when it is not one.
bool ParseFieldWord(const std::string& word, PacketField* field);

// Bytes written as hexadecimal digits, two a byte ("0c000000ff"); false on an
// odd count or a character that is not a digit.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>* bytes);
