// The platform functions the app links directly by name: zdappinfo.so,
// roamstore.so and pixmill32.so sit in the platform's bin folder and are found
// through the app's RPATH. C linkage, so that the names are the plain ones.
#pragma once

#include <zelvo/gf/GFMessages.h>
#include <zelvo/groundwork/KVTypes.h>

#if defined(__GNUC__)
#define ZELVO_LINKED_API __attribute__((visibility("default")))
#else
#define ZELVO_LINKED_API
#endif

// The roam number that says how dynamic messages are shielded: 0 shielded,
// 1 not shielded, 2 each app's own setting decides.
inline constexpr DWORD kRoamNumberDynamicShield = 11;
// The app's own roaming flag that, under roam number 11 at 2, says its dynamic
// messages are shielded (the host's "GetAppRoamBoolean" and "AppRoamSetting").
inline constexpr DWORD kAppRoamFlagDynamicShield = 6;

// The canvas filter the rows compose avatars with: smooth (anti-aliased) edges.
inline constexpr DWORD kCanvasFilterSmooth = 0x1000000;

extern "C" {

// zdappinfo.so: whether the app is installed on this computer; false for an
// app the platform does not know.
ZELVO_LINKED_API bool ZVCheckAppInstalled(DWORD appId);

// roamstore.so: one of the user's roaming numbers, by its key. A number never
// set answers its default: 1 for kRoamNumberDynamicShield, 0 for the others.
ZELVO_LINKED_API DWORD DLW_stGetRoamNumber(DWORD key);

// pixmill32.so: an off-screen canvas of width x height transparent pixels, or
// null for a size that is not positive or above 4096 on a side; `flags` is
// reserved (pass 0). The canvas is a GFCanvas: an element's DrawAt paints into
// it as into a paint message's canvas, so a row draws the avatar and then the
// frame over the whole canvas with DrawAt.
ZELVO_LINKED_API GFCanvas* CreateCanvas(LONG width, LONG height, DWORD flags);
// How later drawing is smoothed: kCanvasFilterSmooth anti-aliases the edges of
// what is drawn (a picture's own scaling is its element's quality setting);
// 0 draws crisp edges. Other bits are ignored.
// E_POINTER for a null canvas.
ZELVO_LINKED_API HRESULT SetCanvasFilter(GFCanvas* canvas, DWORD filter);
// The canvas's pixels as a texture for SetTexture (which copies them). The
// texture is the canvas's: valid until the canvas is drawn on again or
// released. Null for a null canvas.
ZELVO_LINKED_API const GFTexture* CanvasToTexture(GFCanvas* canvas);
// Frees a canvas and its texture; null is ignored. Each CreateCanvas needs one.
ZELVO_LINKED_API void ReleaseCanvas(GFCanvas* canvas);

}  // extern "C"
