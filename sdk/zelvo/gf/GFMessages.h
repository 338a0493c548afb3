// Plain values of the GF UI framework shared by the app and libGFKit: the message
// block handed to custom elements and message listeners, the event block handed
// to event listeners, message, event and show-command ids, the text format words,
// the native window handle, the paint canvas and the texture type.
#pragma once

#include <cstdint>

#include <zelvo/groundwork/KVTypes.h>

struct IGFElement;

// A native window as the platform libraries accept it as an owner: an X11 window
// id under the SDL2 backend, a process-unique number under the headless backend.
using GFNativeWindow = std::uintptr_t;

// The drawing target of a paint message; opaque to the app, which only passes it
// on to `DrawAt`.
struct GFCanvas;

// Message ids.
constexpr DWORD GFMSG_MOUSEMOVE = 101;
constexpr DWORD GFMSG_MOUSEENTER = 102;
constexpr DWORD GFMSG_MOUSELEAVE = 103;
constexpr DWORD GFMSG_WHEEL = 104;  // param1: wheel steps, positive away from the user
constexpr DWORD GFMSG_LBUTTONDOWN = 105;
constexpr DWORD GFMSG_LBUTTONUP = 106;
constexpr DWORD GFMSG_CLICK = 109;
constexpr DWORD GFMSG_KEYDOWN = 110;    // param1: GF_VK_*, param2: GF_MOD_* bits
constexpr DWORD GFMSG_SETFOCUS = 111;   // the element took the keyboard focus
constexpr DWORD GFMSG_KILLFOCUS = 112;  // the element lost it
// The focus chain is about to be read (Tab): a custom element that makes its
// parts late makes the ones that take the focus now, so that Tab reaches them
// in tree order whether or not the element was ever painted.
constexpr DWORD GFMSG_FOCUSCHAIN = 113;
constexpr DWORD GFMSG_PRESSTEST = 803;     // "does this element take a press here?"
constexpr DWORD GFMSG_PAINT = 901;         // param1: the GFCanvas*
constexpr DWORD GFMSG_SIZECHANGED = 1101;  // param1: new width, param2: new height

// The message block. Its words are laid out as on the product's 32-bit home
// platform (the id first, the two parameters fifth and sixth); on 64-bit Linux
// the words after the id are pointer-sized, so that the paint message's canvas
// fits in a parameter. Pointer coordinates are screen coordinates: param1 is x,
// param2 is y (for the wheel: param1 the steps, flags and extra the point).
struct GFMessage {
  DWORD id = 0;
  IGFElement* target = nullptr;  // the element the message is for
  std::uintptr_t flags = 0;      // the press test's third word, GF_PRESSTEST_FLAGS
  std::uintptr_t extra = 0;      // the fourth word, 0 for the press test
  std::intptr_t param1 = 0;
  std::intptr_t param2 = 0;
};

// Pointer buttons held, in the flags word of move, press and release messages.
constexpr std::uintptr_t GF_MK_LBUTTON = 1;

// Decoding a pointer message: every receiver reads the point, the wheel steps
// and the buttons through these, so that the packing above lives in one place.
inline bool GFIsPointerMessage(const GFMessage& m) {
  return m.id >= GFMSG_MOUSEMOVE && m.id <= GFMSG_CLICK;
}
inline POINT GFMessagePoint(const GFMessage& m) {
  if (m.id == GFMSG_WHEEL) return POINT{static_cast<LONG>(m.flags), static_cast<LONG>(m.extra)};
  return POINT{static_cast<LONG>(m.param1), static_cast<LONG>(m.param2)};
}
inline LONG GFWheelSteps(const GFMessage& m) {
  return m.id == GFMSG_WHEEL ? static_cast<LONG>(m.param1) : 0;
}
inline std::uintptr_t GFMessageButtons(const GFMessage& m) {
  return m.id == GFMSG_WHEEL ? 0 : m.flags;
}
// And the framework's side, building one.
inline GFMessage GFPointerMessage(DWORD id, IGFElement* target, POINT screen, std::uintptr_t buttons) {
  GFMessage m;
  m.id = id;
  m.target = target;
  m.flags = buttons;
  m.param1 = screen.x;
  m.param2 = screen.y;
  return m;
}
inline GFMessage GFWheelMessage(IGFElement* target, POINT screen, LONG steps) {
  GFMessage m;
  m.id = GFMSG_WHEEL;
  m.target = target;
  m.flags = static_cast<std::uintptr_t>(screen.x);
  m.extra = static_cast<std::uintptr_t>(screen.y);
  m.param1 = steps;
  return m;
}

// Key codes of GFMSG_KEYDOWN (letters are their capital's code, 'A' to 'Z').
constexpr DWORD GF_VK_TAB = 0x09;
constexpr DWORD GF_VK_RETURN = 0x0D;
constexpr DWORD GF_VK_ESCAPE = 0x1B;
constexpr DWORD GF_VK_SPACE = 0x20;
constexpr DWORD GF_VK_PRIOR = 0x21;  // Page Up
constexpr DWORD GF_VK_NEXT = 0x22;   // Page Down
constexpr DWORD GF_VK_END = 0x23;
constexpr DWORD GF_VK_HOME = 0x24;
constexpr DWORD GF_VK_LEFT = 0x25;
constexpr DWORD GF_VK_UP = 0x26;
constexpr DWORD GF_VK_RIGHT = 0x27;
constexpr DWORD GF_VK_DOWN = 0x28;
// Modifier bits of GFMSG_KEYDOWN's param2.
constexpr DWORD GF_MOD_SHIFT = 1;
constexpr DWORD GF_MOD_CTRL = 2;
constexpr DWORD GF_MOD_ALT = 4;

// The press test's third word, as the widget's drag logic sends it.
constexpr std::uintptr_t GF_PRESSTEST_FLAGS = 32;

// Event ids.
constexpr DWORD GFEVT_CLICK = 0x1003;
constexpr DWORD GFEVT_TABCLICK = 0x340;
// Raised on a window for a key nothing in the focus chain took: param1 the
// GF_VK_* code, param2 the GF_MOD_* bits.
constexpr DWORD GFEVT_KEYDOWN = 0x1010;
// Removes a listener from every event id it listens to.
constexpr DWORD GFEVT_ALL = 0xFFFFFFFFu;

// The event block handed to event listeners.
struct GFEvent {
  DWORD id = 0;
  IGFElement* sender = nullptr;
  std::intptr_t param1 = 0;  // for clicks: screen x
  std::intptr_t param2 = 0;  // for clicks: screen y
};

// Show commands.
constexpr int GF_SW_HIDE = 0;
constexpr int GF_SW_SHOWNORMAL = 1;
constexpr int GF_SW_SHOW = 5;
constexpr int GF_SW_RESTORE = 9;

// Text format bits (the meanings of the classic draw-text flags).
constexpr DWORD GF_DT_CENTER = 0x1;
constexpr DWORD GF_DT_RIGHT = 0x2;
constexpr DWORD GF_DT_VCENTER = 0x4;
constexpr DWORD GF_DT_BOTTOM = 0x8;
constexpr DWORD GF_DT_WORDBREAK = 0x10;
constexpr DWORD GF_DT_SINGLELINE = 0x20;
constexpr DWORD GF_DT_NOPREFIX = 0x800;
constexpr DWORD GF_DT_EDITCONTROL = 0x2000;
constexpr DWORD GF_DT_END_ELLIPSIS = 0x8000;
// Not a classic one: measured within a width, a text that does not fit there
// unbroken (it is wrapped, cut or runs over) reports that whole width, so that
// one measure tells both the text's size and whether it had to be broken.
constexpr DWORD GF_DT_FILL_WHEN_BROKEN = 0x01000000;

// Button states.
constexpr DWORD GF_BTN_NORMAL = 0;
constexpr DWORD GF_BTN_HOVER = 1;
constexpr DWORD GF_BTN_PRESSED = 2;
constexpr DWORD GF_BTN_SELECTED = 3;

// Extended window style: a tool window has no taskbar entry.
constexpr DWORD GF_WS_EX_TOOLWINDOW = 0x80;

// Frame layout modes (the first frame setting).
constexpr DWORD GF_LAYOUT_ABSOLUTE = 0;  // children keep their rectangles and anchors
constexpr DWORD GF_LAYOUT_HLINE = 1;     // children left to right, one line, flexible ones fill
constexpr DWORD GF_LAYOUT_VSTACK = 2;    // children top to bottom in child order, scrolls
// A scrolling stack draws its bar over the right edge of its children, this
// wide; a child that keeps this right margin is never covered.
constexpr LONG GF_SCROLLBAR_WIDTH = 8;

// Image scale modes (the first image display setting).
constexpr DWORD GF_IMAGE_ORIGINAL = 0;  // natural size at the top left, clipped
constexpr DWORD GF_IMAGE_STRETCH = 1;   // stretched to the rectangle
constexpr DWORD GF_IMAGE_FIT = 2;       // whole image, aspect kept, centred
constexpr DWORD GF_IMAGE_CENTER = 3;    // natural size, centred
// Image filter qualities (the second image display setting).
constexpr DWORD GF_QUALITY_FAST = 0;
constexpr DWORD GF_QUALITY_GOOD = 1;
constexpr DWORD GF_QUALITY_BILINEAR = 2;
constexpr DWORD GF_QUALITY_BEST = 3;

// A texture as the canvas library hands it out: premultiplied ARGB, 32 bits a
// pixel in native byte order, rows `stride` bytes apart. `SetTexture` copies the
// pixels; the texture stays its maker's.
struct GFTexture {
  DWORD width = 0;
  DWORD height = 0;
  DWORD stride = 0;
  BYTE* pixels = nullptr;
};
