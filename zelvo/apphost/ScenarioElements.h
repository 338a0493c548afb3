// Windows and elements as the scenario language finds and prints them: element
// paths, the tree, keys.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <zelvo/gf/GFInterfaces.h>

// The windows that exist, in the order they were made.
std::vector<ComPtr<IGFWin>> Windows();

std::string NameOf(IGFElement* element);

// An element path: a name (the first shown window that is or holds an element
// of that name), then "/N" for its child at index N or "/NAME" for an element of
// that name inside it (ShareContainer/0/BtnAction). Null when there is none.
ComPtr<IGFElement> FindElement(const std::string& path);

// "L,T,R,B".
std::string RectText(const RECT& r);

// "Shift+Tab", "Ctrl+W", "PageDown": a key code and modifier bits.
bool ParseKey(const std::string& text, DWORD* key, DWORD* mods);

// The element and everything under it, one line each, indented by depth.
void PrintTree(std::FILE* out, IGFElement* element, int depth);
