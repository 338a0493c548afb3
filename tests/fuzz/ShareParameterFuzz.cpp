// The share request's texts: arbitrary wide text URL-decoded into the
// parameter bytes and cut into each fixed text field, which must stay
// zero-terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzInput.h"
#include "lists/ShareWindowRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::u16string text = in.Rest16();
  (void)DecodeShareParameter(text);
  ShareWindowRequest request;
  SetRequestParameter(request, text);
  if (request.parameterLength > sizeof request.parameter) std::abort();
  SetRequestText(request.words, sizeof request.words, text);
  SetRequestText(request.pictureUrl, sizeof request.pictureUrl, text);
  SetRequestText(request.appName, sizeof request.appName, text);
  SetRequestText(request.description, sizeof request.description, text);
  if (request.words[sizeof request.words - 1] != 0 ||
      request.pictureUrl[sizeof request.pictureUrl - 1] != 0 ||
      request.appName[sizeof request.appName - 1] != 0 ||
      request.description[sizeof request.description - 1] != 0)
    std::abort();
  return 0;
}
