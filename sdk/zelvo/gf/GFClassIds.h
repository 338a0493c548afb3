// Class ids of the GF element kinds and objects. CreateObject with a class id as
// the interface id gives the kind's main interface, named beside each id.
#pragma once

#include <zelvo/groundwork/ComBase.h>

// IGFControl: the inner object of custom elements; a plain container otherwise.
constexpr CLSID CLSID_GFGenericControl = MakeGuid("0bfbd0c8-507b-46dc-bc8c-d68af3baf298");
// IGFFrame: a container; its layout mode makes it a stack or a line.
constexpr CLSID CLSID_GFFrame = MakeGuid("fcaa4ce1-0cce-4d72-bc81-e95f3ccb86d9");
// IGFFrame: a vertical stack container that scrolls.
constexpr CLSID CLSID_GFStack = MakeGuid("e580dc57-3d28-4cdb-86cb-99ba6479dfff");
// IGFElement: text that wraps by its format word.
constexpr CLSID CLSID_GFText = MakeGuid("69ad07ea-62e0-4e59-bc30-2da4a934a1e5");
// IGFElement: a text line (single line presets, fills a line layout).
constexpr CLSID CLSID_GFTextLine = MakeGuid("cee5aded-cde8-4977-ab89-f83dd988f4b2");
// IGFControl: a button; raises GFEVT_CLICK.
constexpr CLSID CLSID_GFButton = MakeGuid("70551436-19c4-4f25-bfc8-322d86ae1a9c");
// IGFControl: a tab button; raises GFEVT_TABCLICK (and GFEVT_CLICK for listeners of it).
constexpr CLSID CLSID_GFTabButton = MakeGuid("6d8a7d0f-db2d-431e-b439-0802ecf1aabc");
// IGFTabPanel.
constexpr CLSID CLSID_GFTabPanel = MakeGuid("46ec9f46-c13e-41c0-9942-ee32e03199e9");
// IGFElement: an image drawn by its owner or as a child.
constexpr CLSID CLSID_GFImage = MakeGuid("40c0a0b4-33e3-4091-ae36-918f9c09e350");
// IGFElement: an image that is a child and paints itself (marks, icons).
constexpr CLSID CLSID_GFPicture = MakeGuid("a280366e-b916-4930-9027-24d7f60134f3");
// IGFElement: an animated image (GIF frames on the run loop).
constexpr CLSID CLSID_GFAnimation = MakeGuid("84102dd0-1a02-4b9b-a504-a7a7b39852a9");
// IGFFont.
constexpr CLSID CLSID_GFFont = MakeGuid("75f224a2-9157-4194-9931-939bec2f68a7");
// IGFSlideAnimation.
constexpr CLSID CLSID_GFSlideAnimation = MakeGuid("94aefefc-8664-47a1-88f2-e3de03bb3b39");
// IGFConfig: the UI configuration of an app package.
constexpr CLSID CLSID_GFConfig = MakeGuid("6c1f3073-19c0-47f5-aac8-8f30381d1b73");
// IGFWin: a top-level window.
constexpr CLSID CLSID_GFWindow = MakeGuid("5bb2b0e6-2ad5-406c-9dfe-5139e7f5b8e1");
// IGFPopupWin: a frameless window with a hidden owner window.
constexpr CLSID CLSID_GFPopupWindow = MakeGuid("bee7e8bf-3576-45df-a8c7-0f01a0a81a0d");
// IGFDesktop: markup building, foreground window, cursor position.
constexpr CLSID CLSID_GFDesktop = MakeGuid("dc29f6ee-0279-475a-bfe0-91add6e90f25");
