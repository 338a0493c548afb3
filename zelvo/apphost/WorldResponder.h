// The host's answers to the app's named calls, taken from the platform's world:
// app details, installed apps, installs, detail updates, roaming flags, widget
// placement, the desktop page and app starts. Installed as the host's default
// responder, so a test's AppHost::SetResponder for one name still wins.
//
// Installs and detail updates end later, on run-loop timers: an install with an
// "AppInstall" event (app, source, success as the world says for that app), a
// detail update of an app whose details the world held back with "AppUpdate"
// (app, true), the details being released just before. A roaming flag that
// changes in the world, by whoever changed it in this process (the push store
// shielding an app, a scenario), is told to the app with "AppRoamSetting"
// (app, flag) on a later turn.
//
// While it answers, the world looks for other processes' commits once per turn
// of the loop rather than at every answer (World::LookForOtherCommitsOncePerTurn).
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include <zelvo/groundwork/KVRunLoop.h>

#include "ZelvoState.h"
#include "apphost/AppHost.h"

class WorldResponder {
 public:
  static constexpr std::uint32_t kInstallDelayMs = 1500;
  static constexpr std::uint32_t kUpdateDelayMs = 400;

  // The world must outlive this object; the host too, or this object goes first.
  WorldResponder(AppHost& host, ZelvoState::World& world);
  // Cancels the timers not yet fired, leaves the host without a default
  // responder and the world looking for commits as it did before.
  ~WorldResponder();
  WorldResponder(const WorldResponder&) = delete;
  WorldResponder& operator=(const WorldResponder&) = delete;

  HostAnswer Answer(const HostCallInfo& call);

 private:
  HostAnswer QueryAppInfo(std::uint32_t appId, const packet_layout::FieldBytes& key);
  HostAnswer DetailOf(const ZelvoState::AppInfo& app, const packet_layout::FieldBytes& key) const;
  HostAnswer UpdateAppInfo(std::uint32_t appId);
  HostAnswer AdjustWidgetInScreen(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  HostAnswer InstallApp(std::uint32_t appId, std::uint32_t source);
  void Later(std::uint32_t delayMs, std::function<void()> work);

  AppHost& host_;
  ZelvoState::World& world_;
  std::set<KVRunLoop::TimerId> timers_;
  std::set<std::uint32_t> updating_;  // apps with an update on its way
  ZelvoState::ObserverId worldChanges_ = 0;
  bool lookedOncePerTurn_ = false;  // the world's own choice, given back at the end
};
