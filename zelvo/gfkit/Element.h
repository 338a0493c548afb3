// The one element class behind every GF element kind. A kind sets defaults and a
// few behaviours (what it paints, whether it takes clicks, how it lays out its
// children); the tree, layout, look, events and messages are shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/KVObserverList.h>

#include "Image.h"
#include "TextEngine.h"

namespace gf {

struct StyleClass;

struct WindowState;
class Element;
class ChildLayout;

enum class Kind {
  GenericControl,
  Frame,
  Stack,
  Text,
  TextLine,
  Button,
  TabButton,
  TabPanel,
  Image,
  Picture,
  Animation,
  Window,
  PopupWindow,
};

// The canvas of a paint message: a Cairo context whose origin is the painted
// element's top left, and that element (animations drawn into it invalidate it).
struct CanvasImpl {
  cairo_t* cr = nullptr;
  Element* owner = nullptr;
};

enum AnchorBits : unsigned { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };

class Element final : public IGFPopupWin,
                      public IGFEventSupporter,
                      public IGFMessageSupporter,
                      public IGFMessageHandler,
                      public IGFCalcSizeSupporter,
                      public IGFTabPanel {
 public:
  explicit Element(Kind kind);
  static Element* FromInterface(IUnknown* unknown);  // null for foreign objects
  static std::atomic<long>& LiveCount();

  Kind kind() const { return kind_; }
  bool IsWindowKind() const { return kind_ == Kind::Window || kind_ == Kind::PopupWindow; }
  bool destroyed() const { return destroyed_; }
  Element* parent() const { return parent_; }
  const std::u16string& name() const { return name_; }
  size_t childCount() const { return children_.size(); }
  Element* childAt(size_t i) const { return children_[i].element; }
  const RECT& rect() const { return rect_; }
  bool hidden() const { return hidden_; }
  bool enabled() const { return enabled_; }
  const std::string& cursor() const { return cursor_; }
  const std::u16string& tooltip() const { return tooltip_; }
  WindowState* window() const { return window_.get(); }

  // The identity the app sees: the outer object's interface when this is the
  // inner object of a custom element.
  IGFElement* Public();
  Element* WindowElement();
  POINT OriginInWindow() const;  // top left in window coordinates
  POINT ScreenOrigin() const;
  bool ShownInTree() const;

  // Painting: this element and its subtree, with cr's origin at the top left.
  // `clipIsBox`: what is painted is one rectangle (so is every clip below it,
  // the elements' own clips being rectangles on whole pixels).
  void Paint(cairo_t* cr, bool clipIsBox = false);
  // True when painting starts by filling the whole rectangle with an opaque
  // colour, so that what was under it needs no clearing first.
  bool PaintsOpaqueBackground() const;
  void InvalidateSelf();

  // Input, by the window's router.
  Element* HitTest(POINT windowPoint);
  bool TakesClicks() const;
  bool HasListener(DWORD eventId) const;
  void RaiseEvent(DWORD eventId, std::intptr_t p1, std::intptr_t p2);
  // Message listeners on this element and its ancestors (enter, leave and the
  // focus messages only on their own element) hear the message.
  void NotifyMessageListeners(GFMessage* message, BOOL* handled);
  // The outer object's handler, or this element's own handling.
  HRESULT Deliver(GFMessage* message, BOOL* handled);
  // A custom element hears GFMSG_FOCUSCHAIN before the focus chain takes its
  // children.
  void AskForFocusableParts();
  void SetHover(bool hover);
  void SetPressed(bool pressed);
  // A tab of a tab panel becomes the selected one and its siblings normal.
  void SelectTab();
  // Buttons and tabs that are shown and enabled take the keyboard focus.
  bool TakesFocus() const;
  // Scrolls this stack by what a scroll key means; false when it cannot scroll.
  bool ScrollByKey(DWORD key);
  // Scrolls the stacks this element is in until it is in view.
  void ScrollIntoView();

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;

  // IGFElement
  HRESULT Create(IGFElement* parent, DWORD flags) override;
  HRESULT Destroy() override;
  HRESULT OnDestroy() override;
  HRESULT SetOuter(IUnknown* outer) override;
  HRESULT GetParent(IGFElement** parent) override;
  HRESULT FindChild(LPCWSTR name, REFIID iid, void** child) override;
  LONG GetChildCount() override;
  HRESULT GetChildAt(LONG index, IGFElement** child) override;
  HRESULT RemoveChild(IGFElement* child) override;
  HRESULT SetChildIndex(IGFElement* child, LONG index) override;
  HRESULT BeginUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT SetElementName(LPCWSTR name) override;
  HRESULT GetElementName(LPCWSTR* name) override;
  HRESULT GetWindow(IGFWin** window) override;
  HRESULT GetRect(RECT* rect) override;
  HRESULT SetRect(const RECT* rect) override;
  HRESULT GetClientRect(RECT* rect) override;
  HRESULT GetScreenRect(RECT* rect) override;
  HRESULT GetSize(SIZE* size) override;
  HRESULT SetSize(LONG width, LONG height) override;
  HRESULT SetMargins(LONG left, LONG top, LONG right, LONG bottom) override;
  HRESULT SetAnchor(LPCWSTR anchor) override;
  HRESULT ScreenPoint2ClientPoint(POINT* point) override;
  HRESULT SetHidden(BOOL hidden) override;
  HRESULT Show(int command) override;
  BOOL IsVisible() override;
  HRESULT SetEnabled(BOOL enabled) override;
  BOOL IsEnabled() override;
  HRESULT Invalidate(const RECT* rect) override;
  HRESULT SetSkin(LPCWSTR skin) override;
  HRESULT SetTooltip(LPCWSTR text) override;
  HRESULT SetCursor(LPCWSTR cursor) override;
  HRESULT SetBackgroundColor(DWORD argb) override;
  HRESULT SetText(LPCWSTR text) override;
  HRESULT GetText(LPCWSTR* text) override;
  HRESULT SetTextColor(DWORD argb) override;
  HRESULT SetTextFormat(DWORD format) override;
  HRESULT SetFontWeight(LONG weight) override;
  HRESULT GetFont(IGFFont** font) override;
  HRESULT SetFont(IGFFont* font) override;
  HRESULT SetFontSize(float points) override;
  HRESULT SetLineFormat(DWORD preset) override;
  HRESULT SetFillLine(BOOL fill) override;
  HRESULT SetAutoSize(BOOL autoSize) override;
  HRESULT SetShielded(BOOL shielded) override;
  HRESULT SetImageFile(LPCWSTR path) override;
  HRESULT SetImageData(const void* data, DWORD length) override;
  HRESULT SetTexture(const GFTexture* texture) override;
  HRESULT SetDrawMode(DWORD mode) override;
  HRESULT SetDrawQuality(DWORD quality) override;
  HRESULT LoadAnimation(LPCWSTR path) override;
  HRESULT StartAnimation() override;
  HRESULT StopAnimation() override;
  HRESULT DrawAt(GFCanvas* canvas, const RECT* rect) override;

  // IGFFrame
  HRESULT SetLayoutMode(DWORD mode) override;
  HRESULT SetScrollable(BOOL scrollable) override;
  HRESULT SetClipChildren(BOOL clip) override;
  HRESULT GetScrollPos(LONG* y) override;
  HRESULT SetScrollPos(LONG y) override;
  HRESULT SetSpacing(LONG pixels) override;

  // IGFControl
  HRESULT SetButtonState(DWORD state) override;
  DWORD GetButtonState() override;
  HRESULT SetStyleClass(LPCWSTR name) override;

  // IGFWin, IGFPopupWin (window kinds only; E_NOTIMPL otherwise)
  HRESULT GetHostWindow(GFNativeWindow* window) override;
  HRESULT Close() override;
  HRESULT BringToFront() override;
  HRESULT GetPosition(POINT* position) override;
  HRESULT SetPosition(LONG x, LONG y) override;
  HRESULT SetSmallIcon(LPCWSTR path) override;
  HRESULT SetLargeIcon(LPCWSTR path) override;
  DWORD GetExStyle() override;
  HRESULT SetExStyle(DWORD style) override;
  HRESULT SetTitle(LPCWSTR title) override;
  HRESULT SetWindowClass(LPCWSTR name) override;
  HRESULT SaveSnapshot(const char* pngPath) override;
  HRESULT GetOwnerWindow(GFNativeWindow* owner) override;

  // IGFEventSupporter
  HRESULT AddEventListener(DWORD eventId, IGFEventListener* listener) override;
  HRESULT RemoveEventListener(DWORD eventId, IGFEventListener* listener) override;
  HRESULT AddDestroyListener(IGFElementDestroyListener* listener) override;
  HRESULT RemoveDestroyListener(IGFElementDestroyListener* listener) override;
  // IGFMessageSupporter
  HRESULT AddMessageListener(IGFMessageListener* listener) override;
  HRESULT RemoveMessageListener(IGFMessageListener* listener) override;
  // IGFMessageHandler: the element's own handling
  HRESULT HandleMessage(GFMessage* message, BOOL* handled) override;
  // IGFCalcSizeSupporter: the element's own answer
  HRESULT CalcSize(SIZE* size) override;
  // IGFTabPanel
  HRESULT SetPageArea(IGFElement* area) override;
  HRESULT LayoutTabs() override;

  // Markup and tests reach the settings directly.
  TextStyle& textStyle() { return text_; }
  void ClearChildren();
  HRESULT SetAnchorBits(unsigned bits);  // AnchorBits
  void SetRectInternal(const RECT& rect, bool fromLayout);
  SIZE MeasureContent(LONG maxWidth, LONG maxHeight);
  void LayoutChildren();
  void ApplyStyleClass();
  std::shared_ptr<Image> image() {
    ReadToldPicture();
    return image_;
  }
  // An element told a picture file it has not decoded yet.
  bool HasPicture() const { return image_ || !pictureToRead_.empty(); }
  size_t animationFrame() const { return frame_; }
  DWORD layoutMode() const { return layoutMode_; }
  bool scrollable() const { return scrollable_; }
  LONG scrollRange() const { return contentHeight_ - rect_.Height(); }

 private:
  ~Element();
  struct Child {
    ComPtr<IUnknown> keep;  // the outer object when there is one
    Element* element;
  };
  struct EventEntry {
    DWORD id;
    ComPtr<IGFEventListener> listener;
  };
  bool Alive() const { return !destroyed_; }
  void Detach();
  void ChildrenChanged();
  // SetRectInternal with the parent whose layout places this element, null
  // when no layout does.
  void PlaceAt(const RECT& rect, Element* layoutParent);
  // Lays the children out again and repaints what that changed.
  void RelayoutAndRepaint();
  void ParentResized(LONG dx, LONG dy);
  void SendSizeChanged();
  // `childrenFollow`: the children are painted over what this paints.
  void PaintSelf(cairo_t* cr, LONG width, LONG height, bool childrenFollow);
  // The element's area less what its opaque children cover, as a path.
  void AddUncoveredArea(cairo_t* cr, LONG width, LONG height) const;
  // The background colour before a button's face adjusts it.
  DWORD BackgroundColor(const StyleClass* style) const;
  void PaintScrollBar(cairo_t* cr);
  bool BarStripInClip(cairo_t* cr) const;
  // The scroll bar's thumb in the element's own coordinates, as it is drawn.
  struct ThumbSpan {
    double top;
    double height;
  };
  ThumbSpan Thumb() const;
  void PaintFocusRing(cairo_t* cr);
  void ScheduleNextFrame();
  DWORD EffectiveFormat() const;
  IGFElement* OuterElement() const;
  HRESULT DispatchSizeQuestion(SIZE* size);

  std::atomic<std::uint32_t> refs_{1};
  Kind kind_;
  IUnknown* outer_ = nullptr;           // not counted: the outer object owns this one
  IGFElement* outerElement_ = nullptr;  // the outer's element interface, as the app passes it
  Element* parent_ = nullptr;
  std::vector<Child> children_;
  // Counts every change of children_: a layout that runs app code while it
  // walks them finds out whether they are still the ones it walks.
  std::uint64_t childrenChanges_ = 0;
  std::u16string name_;
  RECT rect_{};
  RECT margins_{};
  unsigned anchor_ = kAnchorLeft | kAnchorTop;
  bool hidden_ = false;
  bool enabled_ = true;
  bool destroyed_ = false;
  bool destroying_ = false;
  // Read with the rectangle at every layout of a list: kept beside it.
  bool fillLine_ = false;
  bool autoSize_ = false;
  int updateDepth_ = 0;
  bool layoutPending_ = false;
  bool inLayout_ = false;
  std::string cursor_;
  std::u16string tooltip_;
  DWORD background_ = 0;
  std::string skin_;
  std::string styleClass_;
  // Text.
  std::u16string textValue_;
  TextStyle text_;
  DWORD lineFormat_ = 0;
  bool shielded_ = false;
  bool textColorSet_ = false;
  // Image.
  std::shared_ptr<Image> image_;
  // A file told but not decoded yet: it is read when the element is first
  // measured or drawn, so that rows never scrolled to decode nothing. Should
  // it not decode then, the picture shown before stays, as when the file is
  // told and fails at once.
  std::u16string pictureToRead_;
  void ReadToldPicture();
  void SetPicture(std::shared_ptr<Image> image);
  DWORD drawMode_ = GF_IMAGE_STRETCH;
  DWORD quality_ = GF_QUALITY_GOOD;
  size_t frame_ = 0;
  bool animating_ = false;
  std::uint64_t frameTimer_ = 0;
  Element* drawnBy_ = nullptr;  // the custom element whose paint drew this one last
  // Button.
  DWORD buttonState_ = GF_BTN_NORMAL;
  bool hover_ = false;
  bool pressed_ = false;
  // Frame.
  DWORD layoutMode_ = GF_LAYOUT_ABSOLUTE;
  ChildLayout* layout_ = nullptr;  // of layoutMode_, shared by every element in that mode
  bool scrollable_ = false;
  bool clip_ = true;
  LONG scrollY_ = 0;
  LONG spacing_ = 0;
  LONG contentHeight_ = 0;
  bool barDrag_ = false;  // the scroll bar's thumb follows the pointer
  double barGrab_ = 0;    // where in the thumb the pointer holds it
  Element* pageArea_ = nullptr;
  // Listeners.
  std::vector<EventEntry> events_;
  std::vector<ComPtr<IGFElementDestroyListener>> destroyListeners_;
  // The app's listeners, which a message may lead to remove or add (a click
  // that closes the window): a delivery calls only those still registered.
  KVObserverList<IGFMessageListener, ComPtr<IGFMessageListener>> messageListeners_;
  // Windows.
  std::unique_ptr<WindowState> window_;

  friend struct WindowState;
  friend class WindowRouter;
  friend class StackLayout;
  friend class ListShift;
  friend class LineLayout;
  friend struct ButtonFace;
};

ComPtr<Element> MakeElement(Kind kind);

}  // namespace gf
