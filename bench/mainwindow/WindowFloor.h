// What a window draws besides its rows, taken from the window as it stands,
// for the floors: the texts of its visible elements and the main window's
// chrome (the top frame's fill, the tabs, the title icon, the buttons' skins,
// the line under the tabs, the list's scroll bar).
#pragma once

#include <string>

#include <zelvo/gf/GFInterfaces.h>

#include "RowsFloor.h"

namespace bench {

// The texts of the visible elements under `element` and of `element` itself,
// each on one line as the framework's text lines draw them.
void AddElementTexts(IGFElement* element, IGFWin* window, FloorRow& row);
void AddChildTexts(IGFElement* element, IGFWin* window, FloorRow& row);

// The main window's chrome; `resources` is the package's native resource
// folder with its trailing slash.
FloorRow MainWindowChrome(IGFWin* window, const std::string& resources);

}  // namespace bench
