/*
 * Registers a static handler with the GF library for the object's lifetime and passes each resize
 * on as a host event.
 */
#include "apphost/DisplayResizeEvents.h"

#include <zelvo/gf/GFApi.h>
#include <zelvo/host/HostApiNames.h>

#include "apphost/AppHost.h"

DisplayResizeEvents::DisplayResizeEvents(AppHost& host) : host_(host) {
  GFSetDisplayResizeHandler(&DisplayResizeEvents::OnResize, this);
}

DisplayResizeEvents::~DisplayResizeEvents() {
  // The handler was given a raw pointer to this object.
  GFSetDisplayResizeHandler(nullptr, nullptr);
}

void DisplayResizeEvents::OnResize(void* self, LONG width, LONG height) {
  auto* events = static_cast<DisplayResizeEvents*>(self);
  events->host_.SendEvent(HostApiNames::kResolutionChange, {PacketField::I32(width), PacketField::I32(height)});
}
