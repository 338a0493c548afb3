// The share window request: its bytes, the parameter's decoding and every cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lists/ShareWindowRequest.h"

namespace {

std::string Parameter(const ShareWindowRequest& r) {
  return std::string(reinterpret_cast<const char*>(r.parameter), r.parameterLength);
}

TEST(ShareWindowRequest, StartsAsTheProductDefines) {
  ShareWindowRequest request;
  EXPECT_EQ(request.appId, 0xFFFFFFFFu);
  EXPECT_EQ(request.parameterLength, 0u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&request);
  for (std::size_t i = 4; i < sizeof request; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(ShareWindowRequest, DecodesTheParameter) {
  struct Case {
    const char16_t* parameter;
    std::string bytes;
  };
  const Case cases[] = {
      {u"a%3Db+c", "a=b c"},
      {u"a%3db", "a=b"},
      {u"end%", "end%"},
      {u"%4", "%4"},
      {u"%zz", "%zz"},
      {u"%E4%B8%AD", "\xE4\xB8\xAD"},
      {u"中", "\xE4\xB8\xAD"},  // raw characters go as their UTF-8 bytes
      {u"é+%41", "\xC3\xA9 A"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    ShareWindowRequest request;
    SetRequestParameter(request, c.parameter);
    EXPECT_EQ(Parameter(request), c.bytes);
  }
}

TEST(ShareWindowRequest, CutsFallOnCharacterBoundaries) {
  ShareWindowRequest request;
  SetRequestParameter(request, std::u16string(300, u'x'));
  EXPECT_EQ(request.parameterLength, 240u);

  // 239 bytes, then a three-byte character that does not fit whole.
  SetRequestParameter(request, std::u16string(239, u'x') + u"中");
  EXPECT_EQ(request.parameterLength, 239u);

  SetRequestText(request.words, sizeof request.words, std::u16string(200, u'w'));
  EXPECT_EQ(std::strlen(request.words), 150u);
  // 149 bytes and a two-byte character: the character would end at byte 151.
  SetRequestText(request.words, sizeof request.words, std::u16string(149, u'w') + u"é");
  EXPECT_EQ(std::strlen(request.words), 149u);
  SetRequestText(request.appName, sizeof request.appName, u"中文应用名字很长很长很长很长很长很长很长很长很长很长很长");
  EXPECT_EQ(std::strlen(request.appName) % 3, 0u) << "whole characters only";
  EXPECT_LE(std::strlen(request.appName), 60u);
}

TEST(ShareWindowRequest, WithoutTheShareManagerNothingHappens) {
  ShareWindowRequest request;
  ShowShareWindow(request, nullptr);  // no sharedesk library here: dropped
  SUCCEED();
}

}  // namespace
