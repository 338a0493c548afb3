// What the model's stand-in platform libraries export for tests to steer them
// and read back what they were asked.
#pragma once

#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/libs/DeskAideApi.h>

// Data center: friends by id (each a whole 2028-byte details record) and own
// pictures by friend key.
using FakeSetFriendFn = void (*)(DWORD friendId, const BYTE* record);
// length 0 with data null: the friend has a picture of its own, of no bytes.
using FakeSetPictureFn = void (*)(DWORD friendKey, const BYTE* data, DWORD length);
using FakeResetFriendsFn = void (*)();

// Engine: the current time its clock answers.
using FakeSetNowFn = void (*)(DWORD now);

// Desktop helper: its answers and the last call of each function.
struct FakeDeskAideCalls {
  int boxCalls = 0;
  DeskAideApi::OwnerWindow boxOwner = 0;
  char boxText[64] = {};
  char boxCaption[64] = {};
  DWORD boxStyle = 0;
  int offlineCalls = 0;
  DWORD offlineArgs[2] = {};  // action, and the two words after the owner OR-ed
  DeskAideApi::OwnerWindow offlineOwner = 0;
  int animationCalls = 0;
  DWORD animationApp = 0;
  char animationIcon[64] = {};
  LONG animationRect[4] = {};
};
using FakeDeskAideAnswerFn = void (*)(int boxAnswer, DWORD onlineAnswer);
using FakeDeskAideCallsFn = const FakeDeskAideCalls* (*)();
