// The widget's tests: the main window's stage, with the widget opened by a
// launch and a few ways to look at it.
#pragma once

#include <string>

#include "AppStage.h"
#include "widget/MsgWidget.h"

// Looked up afresh on each call and null when no app module is current, so tests should not keep
// the result across an exit.
inline MsgWidget* Widget() {
  return AppModule::Current() ? AppModule::Current()->Widget() : nullptr;
}

// Empty when there is no widget, no window or no part of that name.
inline ComPtr<IGFElement> WidgetPart(const char16_t* name) {
  ComPtr<IGFElement> found;
  if (MsgWidget* w = Widget(); w && w->Window()) w->Window()->FindChild(name, IIDOf<IGFElement>(), found.PutVoid());
  return found;
}

// A part that cannot be found counts as not shown.
inline bool WidgetShows(const char16_t* name) {
  ComPtr<IGFElement> e = WidgetPart(name);
  return e && e->IsVisible();
}

// Copies the text, so the result stays valid when the element's text changes later. A null element
// or null text gives an empty string.
inline std::u16string TextOf(IGFElement* element) {
  LPCWSTR text = nullptr;
  if (element) element->GetText(&text);
  return text ? text : u"";
}

inline RECT RectOf(IGFElement* element) {
  RECT r{};
  if (element) element->GetRect(&r);
  return r;
}

// The app has to be started before Run can launch it in widget mode; Turn then lets the queued
// work finish.
inline void OpenWidget(AppStage& stage) {
  stage.Start();
  ::Run(AppStage::kAppId, 0, u"mode=widget");
  stage.Turn();
}

// A failed ASSERT in these helpers ends only the helper; the calling test goes on.
inline void PostDynamic(AppStage& stage, int app, const std::string& text) {
  ASSERT_EQ(stage.Pushctl({"post", "dynamic", "--app", std::to_string(app), "--text", text}), 0);
}
inline void PostShare(AppStage& stage, int app, int friendId) {
  ASSERT_EQ(stage.Pushctl({"post", "share", "--app", std::to_string(app), "--friend", std::to_string(friendId)}), 0);
}

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
