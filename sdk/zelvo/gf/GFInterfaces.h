// The interfaces of the GF UI framework. Every element is a counted-reference
// object; interfaces derive in a chain IGFPopupWin -> IGFWin -> IGFControl ->
// IGFFrame -> IGFElement, so that a custom element forwards one chain. Element
// operations that do not apply to an element's kind answer E_NOTIMPL. Texts are
// UTF-16; a text handed out (`GetElementName`, `GetText`) stays valid until the
// element changes it or goes.
#pragma once

#include <zelvo/gf/GFMessages.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVTypes.h>

struct IGFElement;
struct IGFWin;
struct IGFFont;
struct IGFEventListener;
struct IGFElementDestroyListener;
struct IGFMessageListener;

struct IGFFont : IUnknown {
  static constexpr IID iid = MakeGuid("a4da2799-3fe5-43e8-bcd8-23d8b13eb9f3");
  virtual HRESULT SetFontFace(LPCWSTR face) = 0;
  virtual HRESULT SetFontSize(float points) = 0;
  virtual HRESULT SetFontWeight(LONG weight) = 0;  // 400 normal, 700 bold
  virtual HRESULT SetItalic(BOOL italic) = 0;
  virtual HRESULT SetUnderline(BOOL underline) = 0;
  virtual HRESULT GetFontFace(LPCWSTR* face) = 0;
  virtual float GetFontSize() = 0;
  virtual LONG GetFontWeight() = 0;
  virtual BOOL IsItalic() = 0;
  virtual BOOL IsUnderline() = 0;
  // A new font object with the same settings.
  virtual HRESULT Clone(IGFFont** copy) = 0;
};

struct IGFElement : IUnknown {
  static constexpr IID iid = MakeGuid("a0c3fbe6-0454-41f0-9ad9-158884a45486");

  // Tree. `Create` attaches the element under parent (null: a top-level element)
  // at the end of its children; the parent then holds the element (its outer
  // object, for the inner object of a custom element). `Destroy` calls the
  // `OnDestroy` hook, destroys the children, tells the destroy listeners once and
  // detaches; it is idempotent. `SetOuter` makes this the inner object of
  // `outer`, which is not counted (it owns this one).
  virtual HRESULT Create(IGFElement* parent, DWORD flags) = 0;
  virtual HRESULT Destroy() = 0;
  virtual HRESULT OnDestroy() = 0;
  virtual HRESULT SetOuter(IUnknown* outer) = 0;
  virtual HRESULT GetParent(IGFElement** parent) = 0;
  // Searches the whole subtree, breadth first, for an element of that name that
  // answers iid; E_FAIL and null when there is none.
  virtual HRESULT FindChild(LPCWSTR name, REFIID iid, void** child) = 0;
  virtual LONG GetChildCount() = 0;
  virtual HRESULT GetChildAt(LONG index, IGFElement** child) = 0;
  // Detaches and destroys the child.
  virtual HRESULT RemoveChild(IGFElement* child) = 0;
  virtual HRESULT SetChildIndex(IGFElement* child, LONG index) = 0;
  virtual HRESULT BeginUpdate() = 0;
  virtual HRESULT EndUpdate() = 0;
  virtual HRESULT SetElementName(LPCWSTR name) = 0;
  virtual HRESULT GetElementName(LPCWSTR* name) = 0;
  // The window the element is in (itself for a window).
  virtual HRESULT GetWindow(IGFWin** window) = 0;

  // Layout: rectangles are in the parent's client coordinates.
  virtual HRESULT GetRect(RECT* rect) = 0;
  virtual HRESULT SetRect(const RECT* rect) = 0;
  // (0, 0, width, height).
  virtual HRESULT GetClientRect(RECT* rect) = 0;
  virtual HRESULT GetScreenRect(RECT* rect) = 0;
  virtual HRESULT GetSize(SIZE* size) = 0;
  virtual HRESULT SetSize(LONG width, LONG height) = 0;
  virtual HRESULT SetMargins(LONG left, LONG top, LONG right, LONG bottom) = 0;
  // "TOPLEFT", "TOPLEFT,RIGHT", "TOPRIGHT", "TOPRIGHT,BOTTOM", or any comma list of
  // LEFT, TOP, RIGHT, BOTTOM (TOPLEFT = LEFT,TOP; TOPRIGHT = TOP,RIGHT).
  virtual HRESULT SetAnchor(LPCWSTR anchor) = 0;
  virtual HRESULT ScreenPoint2ClientPoint(POINT* point) = 0;

  // Look.
  virtual HRESULT SetHidden(BOOL hidden) = 0;
  virtual HRESULT Show(int command) = 0;
  // Shown, and every ancestor shown.
  virtual BOOL IsVisible() = 0;
  virtual HRESULT SetEnabled(BOOL enabled) = 0;
  virtual BOOL IsEnabled() = 0;
  // Null: the whole element.
  virtual HRESULT Invalidate(const RECT* rect) = 0;
  virtual HRESULT SetSkin(LPCWSTR skin) = 0;
  virtual HRESULT SetTooltip(LPCWSTR text) = 0;
  virtual HRESULT SetCursor(LPCWSTR cursor) = 0;  // "hand", "arrow"
  virtual HRESULT SetBackgroundColor(DWORD argb) = 0;

  // Text.
  virtual HRESULT SetText(LPCWSTR text) = 0;
  virtual HRESULT GetText(LPCWSTR* text) = 0;
  virtual HRESULT SetTextColor(DWORD argb) = 0;
  virtual HRESULT SetTextFormat(DWORD format) = 0;  // GF_DT_* bits
  virtual HRESULT SetFontWeight(LONG weight) = 0;
  virtual HRESULT GetFont(IGFFont** font) = 0;  // a copy; change it and SetFont it back
  virtual HRESULT SetFont(IGFFont* font) = 0;
  virtual HRESULT SetFontSize(float points) = 0;
  // Preset formats: 0 the element's format word, 1 single line, vertically
  // centred, end ellipsis (a line of a list).
  virtual HRESULT SetLineFormat(DWORD preset) = 0;
  // Nonzero: in a horizontal line layout the element takes the width the
  // others leave.
  virtual HRESULT SetFillLine(BOOL fill) = 0;
  // Nonzero: the element sizes itself to its text (width within its parent).
  virtual HRESULT SetAutoSize(BOOL autoSize) = 0;
  // Nonzero: drawn in the shielded look (greyed, no hand cursor, no hover).
  virtual HRESULT SetShielded(BOOL shielded) = 0;

  // Images.
  virtual HRESULT SetImageFile(LPCWSTR path) = 0;  // named-file-system or native path
  virtual HRESULT SetImageData(const void* data, DWORD length) = 0;
  virtual HRESULT SetTexture(const GFTexture* texture) = 0;
  virtual HRESULT SetDrawMode(DWORD mode) = 0;        // GF_IMAGE_*
  virtual HRESULT SetDrawQuality(DWORD quality) = 0;  // GF_QUALITY_*
  // Loads every frame of an animated image (GIF); S_OK with one frame too.
  virtual HRESULT LoadAnimation(LPCWSTR path) = 0;
  virtual HRESULT StartAnimation() = 0;
  virtual HRESULT StopAnimation() = 0;

  // Draws the element (and its children) into the canvas of a paint message at
  // rect, in the canvas's coordinates.
  virtual HRESULT DrawAt(GFCanvas* canvas, const RECT* rect) = 0;

 protected:
  ~IGFElement() = default;
};

struct IGFFrame : IGFElement {
  static constexpr IID iid = MakeGuid("b1adfa5c-cac1-460b-ad2a-b522ec1579e0");
  virtual HRESULT SetLayoutMode(DWORD mode) = 0;  // GF_LAYOUT_*
  // Nonzero: a vertical stack shows a scroll bar and takes the wheel when its
  // children overflow.
  virtual HRESULT SetScrollable(BOOL scrollable) = 0;
  virtual HRESULT SetClipChildren(BOOL clip) = 0;
  virtual HRESULT GetScrollPos(LONG* y) = 0;
  virtual HRESULT SetScrollPos(LONG y) = 0;
  // Space between children of a stack or a line.
  virtual HRESULT SetSpacing(LONG pixels) = 0;

 protected:
  ~IGFFrame() = default;
};

struct IGFControl : IGFFrame {
  static constexpr IID iid = MakeGuid("60c80b24-0818-47cb-acb7-499e981847b9");
  virtual HRESULT SetButtonState(DWORD state) = 0;  // GF_BTN_*
  virtual DWORD GetButtonState() = 0;
  // A style class of the UI configuration ("msgcenter_tabbutton").
  virtual HRESULT SetStyleClass(LPCWSTR name) = 0;

 protected:
  ~IGFControl() = default;
};

struct IGFWin : IGFControl {
  static constexpr IID iid = MakeGuid("cb199ee3-21cc-4c5a-b499-6318e1dbb6d5");
  // Made at the first Show; 0 before.
  virtual HRESULT GetHostWindow(GFNativeWindow* window) = 0;
  // Destroys the window on a later turn of the run loop.
  virtual HRESULT Close() = 0;
  virtual HRESULT BringToFront() = 0;
  virtual HRESULT GetPosition(POINT* position) = 0;  // screen
  virtual HRESULT SetPosition(LONG x, LONG y) = 0;
  virtual HRESULT SetSmallIcon(LPCWSTR path) = 0;
  virtual HRESULT SetLargeIcon(LPCWSTR path) = 0;
  virtual DWORD GetExStyle() = 0;
  virtual HRESULT SetExStyle(DWORD style) = 0;  // GF_WS_EX_*
  virtual HRESULT SetTitle(LPCWSTR title) = 0;
  // The name the desktop groups and matches the window by (an X11 window's
  // class and instance name); set before the first Show. Empty: the process's.
  virtual HRESULT SetWindowClass(LPCWSTR name) = 0;
  // Paints the window now and writes it to a PNG file (native path).
  virtual HRESULT SaveSnapshot(const char* pngPath) = 0;

 protected:
  ~IGFWin() = default;
};

struct IGFPopupWin : IGFWin {
  static constexpr IID iid = MakeGuid("debd08c5-4a98-490d-8223-442f26dcd03b");
  // The hidden native window that owns the popup's one; destroying it (through
  // IGFDesktop::DestroyNativeWindow) closes the popup.
  virtual HRESULT GetOwnerWindow(GFNativeWindow* owner) = 0;

 protected:
  ~IGFPopupWin() = default;
};

// Answered by tab panels besides their element chain.
struct IGFTabPanel : IUnknown {
  static constexpr IID iid = MakeGuid("46b7f9a9-74b0-4c41-8849-0b47f22e40e7");
  // The element whose pages the tabs switch; tabs are the panel's children.
  virtual HRESULT SetPageArea(IGFElement* area) = 0;
  // Places the shown children left to right by their sizes and margins.
  virtual HRESULT LayoutTabs() = 0;
};

struct IGFEventListener : IUnknown {
  static constexpr IID iid = MakeGuid("78b5f698-78d3-46f0-8834-e70176d03440");
  virtual HRESULT OnEvent(const GFEvent* event) = 0;
};

struct IGFElementDestroyListener : IUnknown {
  static constexpr IID iid = MakeGuid("f830282f-3599-42c2-83d6-d3f94849f08b");
  virtual HRESULT OnElementDestroy(IGFElement* element) = 0;
};

struct IGFEventSupporter : IUnknown {
  static constexpr IID iid = MakeGuid("6ccbbc7b-5c0a-49aa-b199-6733fdcd7dd4");
  virtual HRESULT AddEventListener(DWORD eventId, IGFEventListener* listener) = 0;
  virtual HRESULT RemoveEventListener(DWORD eventId, IGFEventListener* listener) = 0;  // or GFEVT_ALL
  virtual HRESULT AddDestroyListener(IGFElementDestroyListener* listener) = 0;
  virtual HRESULT RemoveDestroyListener(IGFElementDestroyListener* listener) = 0;
};

struct IGFMessageHandler : IUnknown {
  static constexpr IID iid = MakeGuid("24a92ad1-d975-4da9-91b8-9e9da9ea9c3b");
  // *handled = 1 when the element took the message.
  virtual HRESULT HandleMessage(GFMessage* message, BOOL* handled) = 0;
};

// Hears every message that reaches the element it is added to and its subtree
// (a window's listener hears the window's mouse messages), before the element.
struct IGFMessageListener : IUnknown {
  static constexpr IID iid = MakeGuid("a56894c0-9d00-4d5a-b3a0-9c7095acb9c4");
  virtual HRESULT OnMessage(IGFElement* element, GFMessage* message, BOOL* handled) = 0;
};

struct IGFMessageSupporter : IUnknown {
  static constexpr IID iid = MakeGuid("85675a56-f6f5-4d26-8334-888ff31dde43");
  virtual HRESULT AddMessageListener(IGFMessageListener* listener) = 0;
  virtual HRESULT RemoveMessageListener(IGFMessageListener* listener) = 0;
};

struct IGFCalcSizeSupporter : IUnknown {
  static constexpr IID iid = MakeGuid("6ad9de48-eff6-4432-b542-339a62b03e5e");
  // In: the limits (-1: none); out: the size the element wants within them.
  virtual HRESULT CalcSize(SIZE* size) = 0;
};

struct IGFFocusMgr : IUnknown {
  static constexpr IID iid = MakeGuid("0d5f065c-c480-4676-a86e-ff7c68f280f3");
  virtual HRESULT SetFocusElement(IGFElement* element) = 0;
  virtual HRESULT GetFocusElement(IGFElement** element) = 0;
};

struct IGFSlideAnimation : IUnknown {
  static constexpr IID iid = MakeGuid("641575b0-06ca-4a82-a84b-a2a5b2147631");
  // First setting: the step in milliseconds between frames.
  virtual HRESULT AnimSetStep(LONG milliseconds) = 0;
  // Second setting: easing from -100 (strong ease-out) through 0 (linear) to 100
  // (strong ease-in).
  virtual HRESULT AnimSetEasing(LONG easing) = 0;
  virtual HRESULT AnimSetDuration(LONG milliseconds) = 0;
  // From and To apply to the next AnimRun; every run keeps its own copy.
  virtual HRESULT AnimSetFrom(const RECT* from) = 0;
  virtual HRESULT AnimSetTo(const RECT* to) = 0;
  virtual HRESULT AnimRun(IGFElement* element) = 0;
  // Stops every run, leaving each element where it is.
  virtual HRESULT AnimStop() = 0;
  virtual LONG AnimRunningCount() = 0;
};

// The GF configuration object: the package folder and its UI configuration (a
// data tree of the foundation library, passed as IUnknown so that this header
// stands alone).
struct IGFConfig : IUnknown {
  static constexpr IID iid = MakeGuid("2dad8fc0-3621-4ae1-b443-adeb49522445");
  virtual HRESULT SetConfig(LPCWSTR packageFolder, IUnknown* uiConfig) = 0;
  // The same from markup-like XML text (used where no data tree is at hand).
  virtual HRESULT SetConfigXml(LPCWSTR packageFolder, const char* xmlText) = 0;
};

// Desktop services: building from markup, the foreground window, the cursor.
struct IGFDesktop : IUnknown {
  static constexpr IID iid = MakeGuid("42ec68af-8852-4fdf-928d-8899fc6bb3f3");
  // reference: "<file-system path>|<top-level name>". The tree is created under
  // parent (null: top level); *element gets its root. Negative on failure, and
  // nothing is built.
  virtual HRESULT CreateElementByXtml(LPCWSTR reference, IGFElement* parent, IGFElement** element) = 0;
  // Fills an existing element (an inner object, say) from the named definition.
  virtual HRESULT InitElementByXtml(LPCWSTR reference, IGFElement* element, IGFElement* parent) = 0;
  virtual GFNativeWindow GetForegroundWindow() = 0;
  virtual HRESULT SetForegroundWindow(GFNativeWindow window) = 0;
  virtual HRESULT GetCursorPos(POINT* point) = 0;
  virtual HRESULT DestroyNativeWindow(GFNativeWindow window) = 0;
};
