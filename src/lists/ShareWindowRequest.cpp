/*
 * Turns a share record and one friend's entry into a request of fixed-size fields and passes it to
 * a function looked up in sharedesk.dll. MakeShareRequest fills the text fields through
 * SetRequestText and SetRequestParameter, which both cut with CutLength. ShareAgain makes a usage
 * report before it calls ShowShareWindow. The library and its function are kept in gShareDesk
 * between calls.
 */
#include "lists/ShareWindowRequest.h"

#include <algorithm>
#include <cstring>

#include <zelvo/groundwork/UtilConvert.h>

#include "host/PlatformAccess.h"
#include "host/PlatformLibrary.h"
#include "host/UsageReports.h"

namespace {

// The length of `bytes` cut to at most `limit` bytes without leaving a UTF-8
// character incomplete at the end. Bytes that are not UTF-8 at all (a decoded
// "%FF", say) are cut where the limit falls.
std::size_t CutLength(const std::string& bytes, std::size_t limit) {
  if (bytes.size() <= limit) return bytes.size();
  // Steps back over at most four continuation bytes to the byte that starts the last character,
  // and keeps that character only if all its bytes lie within the limit. For the bytes 61 C3 A9
  // and a limit of 2, lead stays 2, C3 asks for 2 bytes from start 1, and 3 exceeds 2, so the
  // length is 1.
  std::size_t lead = limit;
  while (lead > 0 && limit - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return limit;
  const unsigned char first = static_cast<unsigned char>(bytes[lead - 1]);
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  const std::size_t start = lead - 1;
  return start + length > limit ? start : limit;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

struct ShareDeskBinding {
  void* library = nullptr;
  ZDShowWBlogShareWindowExFunction show = nullptr;
};
ShareDeskBinding gShareDesk;

}  // namespace

// size must be at least 1, as size - 1 would wrap for 0. Zeroing the field and copying at most
// size - 1 bytes keeps the text closed by a zero.
void SetRequestText(char* field, std::size_t size, const std::u16string& text, std::size_t limit) {
  std::memset(field, 0, size);
  const std::string utf8 = Util::Convert::Utf16ToUtf8(text);
  std::memcpy(field, utf8.data(), CutLength(utf8, std::min(limit, size - 1)));
}

std::string DecodeShareParameter(const std::u16string& parameter) {
  // Through UTF-8 and back, as the request's other texts go.
  const std::u16string text = Util::Convert::Utf8ToUtf16(Util::Convert::Utf16ToUtf8(parameter));
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'+') {
      bytes += ' ';
    } else if (c == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, an "A". The loop's own step passes the "%", so i moves on by
      // the two digits only.
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else {
      // A character beyond ASCII goes as its UTF-8 bytes, like the bytes "%XX"
      // gives, so that the text arrives as the sender wrote it.
      std::size_t length = 1;
      // Both halves of a surrogate pair are converted together, since neither is a character by
      // itself.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        length = 2;
      }
      bytes += Util::Convert::Utf16ToUtf8(text.substr(i, length));
      i += length - 1;
    }
  }
  return bytes;
}

void SetRequestParameter(ShareWindowRequest& request, const std::u16string& parameter, std::size_t limit) {
  std::memset(request.parameter, 0, sizeof request.parameter);
  const std::string bytes = DecodeShareParameter(parameter);
  // Unlike the texts, the parameter may fill its whole field and may hold zero bytes from "%00",
  // so parameterLength alone tells where it ends.
  const std::size_t length = CutLength(bytes, std::min(limit, sizeof request.parameter));
  std::memcpy(request.parameter, bytes.data(), length);
  request.parameterLength = static_cast<DWORD>(length);
}

ShareWindowRequest MakeShareRequest(const ShareMsgBase& record, const FriendEntry& entry,
                                    const ShareRequestCuts& cuts) {
  ShareWindowRequest request;
  request.appId = record.AppId();
  const bool ownPicture = record.ShareKind() == ShareMsgBase::kShareWithOwnPicture;
  if (cuts.wordsOfEveryKind) {
    request.shareKind = static_cast<BYTE>(record.ShareKind());
  } else {
    request.shareKind = record.ShareKind() == ShareMsgBase::kShareOfApp ? 1 : 2;
  }
  if (cuts.wordsOfEveryKind || ownPicture) {
    SetRequestText(request.words, sizeof request.words, entry.ShareWords(), cuts.words);
  }
  SetRequestParameter(request, entry.ShareParam(), cuts.parameter);
  if (ownPicture) {
    SetRequestText(request.pictureUrl, sizeof request.pictureUrl, record.PictureUrl(), cuts.pictureUrl);
    SetRequestText(request.appName, sizeof request.appName, record.AppName(), cuts.appName);
    SetRequestText(request.description, sizeof request.description, record.Description(), cuts.description);
  }
  return request;
}

void ShareAgain(const ShareWindowRequest& request, void* owner) {
  UsageReports::ButtonReport(UsageReports::kShareWindowOpened);
  ShowShareWindow(request, owner);
}

void ShowShareWindow(const ShareWindowRequest& request, void* owner) {
  // A failed load or lookup leaves null behind, so the next call tries again.
  if (!gShareDesk.library) gShareDesk.library = LoadPlatformLibrary(BinPath() + u"sharedesk.dll");
  if (!gShareDesk.library) return;
  if (!gShareDesk.show) {
    gShareDesk.show = reinterpret_cast<ZDShowWBlogShareWindowExFunction>(
        FindPlatformExport(gShareDesk.library, kShowShareWindowExport));
  }
  if (gShareDesk.show) gShareDesk.show(request, owner, 0, 0);
}
