// SDL2 and Xlib, opened when the SDL2 backend first starts rather than with the
// framework, so that a headless process never maps them (nor the display,
// sound and input libraries SDL2 brings). The functions are found by name; the
// headers give their types.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace gf {

// clang-format off
#define GF_SDL_FUNCTIONS(F)                                                                                        \
  F(SetHint) F(Init) F(Quit) F(CreateWindow) F(DestroyWindow) F(SetWindowData) F(GetWindowData)                    \
  F(GetWindowFromID) F(GetWindowWMInfo) F(ShowWindow) F(HideWindow) F(RaiseWindow) F(SetWindowTitle)              \
  F(SetWindowIcon) F(GetWindowPosition) F(SetWindowPosition) F(GetWindowSize) F(SetWindowSize)                     \
  F(GetWindowSurface) F(UpdateWindowSurface) F(CreateRGBSurfaceWithFormatFrom) F(SetSurfaceBlendMode)              \
  F(UpperBlit) F(FreeSurface) F(CreateSystemCursor) F(SetCursor) F(FreeCursor) F(GetGlobalMouseState)              \
  F(GetMouseState) F(PollEvent)

#define GF_XLIB_FUNCTIONS(F)                                                                                       \
  F(OpenDisplay) F(CloseDisplay) F(SetErrorHandler) F(CreateSimpleWindow) F(DestroyWindow) F(SetTransientForHint)  \
  F(SetClassHint) F(Flush) F(GetInputFocus) F(SetInputFocus) F(GetWindowAttributes) F(SelectInput) F(GetGeometry) \
  F(Pending) F(NextEvent)
// clang-format on

class SdlLibrary {
 public:
  // SDL_Init is sdl.Init, XOpenDisplay is xlib.OpenDisplay.
  struct Sdl {
#define GF_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
    GF_SDL_FUNCTIONS(GF_SDL_MEMBER)
#undef GF_SDL_MEMBER
  } sdl;
  struct Xlib {
#define GF_XLIB_MEMBER(name) decltype(&X##name) name = nullptr;
    GF_XLIB_FUNCTIONS(GF_XLIB_MEMBER)
#undef GF_XLIB_MEMBER
  } xlib;

  // Both libraries with every function, kept for the process; null when one
  // is missing or lacks a function, with the reason in *error. A failed load
  // is tried again at the next call.
  static const SdlLibrary* Load(std::string* error);

  // The files the next Load opens (the libraries' run-time names by default;
  // what an earlier load opened stays open); tests name one that is not there.
  static void UseFiles(const std::string& sdl, const std::string& xlib);
};

}  // namespace gf
