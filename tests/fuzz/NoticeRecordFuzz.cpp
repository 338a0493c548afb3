// A desktop notice's texts, actions and hints as a program may send them, made
// into the record the store and the bubbles show: whatever comes in, what comes
// out is valid UTF-8 within its bounds.
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "NoticeRecord.h"

namespace {

std::string Bytes(FuzzInput& in) {
  std::size_t n = in.Byte() | in.Byte() << 8;
  std::string text;
  for (std::size_t i = 0; i < n && in.Remaining(); ++i) text.push_back(static_cast<char>(in.Byte()));
  return text;
}

bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  DeskNotices::NoticeRequest request;
  request.appName = Bytes(in);
  request.desktopEntry = Bytes(in);
  request.summary = Bytes(in);
  request.expireTimeout = static_cast<std::int32_t>(in.U32());
  if (const std::uint8_t u = in.Byte(); u != 0xFF) request.urgency = u;
  for (int i = in.Byte() % 8; i > 0; --i) request.actions.push_back(Bytes(in));
  request.body = in.RestBytes();
  const DeskNotices::NoticeRecord record = DeskNotices::MakeNoticeRecord(request);
  for (const std::string* text : {&record.appKey, &record.appName, &record.summary, &record.body, &record.text})
    if (!ValidUtf8(*text)) std::abort();
  if (record.summary.size() > 4 * DeskNotices::kSummaryLimit || record.body.size() > 8 * DeskNotices::kBodyLimit ||
      record.actions.size() > DeskNotices::kActionLimit || record.summary.find('\n') != std::string::npos ||
      record.text.find('\n') != std::string::npos)
    std::abort();
  return 0;
}
