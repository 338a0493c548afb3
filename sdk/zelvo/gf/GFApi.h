// The functions libGFKit exports by name. The app may link the library or look
// the functions up; everything else goes through objects made by class id.
#pragma once

#include <zelvo/gf/GFInterfaces.h>

#if defined(__GNUC__)
#define GF_EXPORT __attribute__((visibility("default")))
#else
#define GF_EXPORT
#endif

extern "C" {
// Makes an element or object by class id (GFClassIds.h). The same classes are
// registered with the platform core object when the library is loaded.
GF_EXPORT HRESULT GFCreateObject(const CLSID* clsid, const IID* iid, void** object);

// reference: "<file-system path>|<top-level name>", e.g.
// "platformxtml:apps\messagecenter\MessageCenter.xml|MsgManagerWnd".
GF_EXPORT HRESULT RawCreateGFElementByXtml(LPCWSTR reference, IGFElement* parent, IGFElement** element);
GF_EXPORT HRESULT RawInitGFElementByXtml(LPCWSTR reference, IGFElement* element, IGFElement* parent);

// Fixed-metrics text measuring and drawing (each character charWidth wide, each
// line lineHeight high; boxes instead of glyphs); 0, 0 switches back to Pango.
// The environment variable GFKIT_FIXED_METRICS="W,H" sets it at load.
GF_EXPORT void GFSetFixedMetrics(LONG charWidth, LONG lineHeight);

// "headless" or "sdl". Chosen at the first window's Show; GFKIT_BACKEND sets the
// default, else SDL when DISPLAY is set and headless otherwise.
GF_EXPORT HRESULT GFSetBackend(const char* name);

// Synthetic pointer input at a screen point, as the backends deliver it: msg is
// GFMSG_MOUSEMOVE, GFMSG_LBUTTONDOWN, GFMSG_LBUTTONUP, GFMSG_WHEEL (wheel steps) or
// GFMSG_MOUSELEAVE (the pointer left the window; the point is not read).
GF_EXPORT HRESULT GFInjectPointer(IGFWin* window, DWORD msg, LONG screenX, LONG screenY, LONG wheel);

// A synthetic key press for the window: key a GF_VK_* code or a capital letter,
// mods GF_MOD_* bits. It goes where a real one goes: the focused element first.
GF_EXPORT HRESULT GFInjectKey(IGFWin* window, DWORD key, DWORD mods);

// The window's focused element, counted; S_FALSE and null when none has it.
GF_EXPORT HRESULT GFGetFocus(IGFWin* window, IGFElement** focused);
// Gives the element its window's focus, with the ring, as Tab does; E_INVALIDARG
// for an element that takes no focus (not a shown, enabled button).
GF_EXPORT HRESULT GFSetFocus(IGFElement* element);

// The windows that exist, in the order they were made: up to `capacity` are
// written to `windows`, each with a reference the caller releases; the result
// is how many there are.
GF_EXPORT DWORD GFGetWindows(IGFWin** windows, DWORD capacity);

// Who hears that the screen changed size (a display resized or turned), with
// its new size in pixels: one handler per process, called on the UI thread;
// null stops the calls. Only a backend on a display sees such changes.
typedef void (*GFDisplayResizeHandler)(void* context, LONG width, LONG height);
GF_EXPORT void GFSetDisplayResizeHandler(GFDisplayResizeHandler handler, void* context);
// A synthetic change of the screen's size, told as a real one is.
GF_EXPORT void GFInjectDisplayResize(LONG width, LONG height);

// Paints every window with a dirty region now (the run loop does it on its own).
GF_EXPORT void GFPaintPending();

// Forgets the decoded pictures and the text layouts kept for reuse, as at the
// first open of a session (elements keep what they show).
GF_EXPORT void GFDropCaches();

// Pumps the framework's deferred work (closes, repaints) when no run loop of the
// foundation library drives it.
GF_EXPORT void GFRunPending();

// The cursor the element asked for with SetCursor ("hand", "arrow"; empty when
// it asked for none), and its tooltip (empty when it has none). Each stays the
// element's and is valid until the element changes it; null for what is not an
// element of this framework.
GF_EXPORT const char* GFGetCursor(IGFElement* element);
GF_EXPORT LPCWSTR GFGetTooltip(IGFElement* element);
}
