#include "hosting/AppPackage.h"

#include <sys/stat.h>

#include <vector>

#include "host/PlatformLibrary.h"

std::u16string JoinPath(const std::u16string& first, const std::u16string& second) {
  std::u16string joined = first;
  if (!joined.empty() && joined.back() != u'\\' && joined.back() != u'/') joined += u'\\';
  joined += second;

  const bool rooted = !joined.empty() && (joined[0] == u'\\' || joined[0] == u'/');
  std::vector<std::u16string> steps;
  std::u16string step;
  auto endStep = [&] {
    if (step == u"..") {
      if (!steps.empty() && steps.back() != u"..") {
        steps.pop_back();
      } else if (!rooted) {
        steps.push_back(step);
      }
    } else if (!step.empty() && step != u".") {
      steps.push_back(step);
    }
    step.clear();
  };
  for (char16_t c : joined) {
    if (c == u'\\' || c == u'/') {
      endStep();
    } else {
      step += c;
    }
  }
  endStep();

  std::u16string out = rooted ? u"\\" : u"";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) out += u'\\';
    out += steps[i];
  }
  return out;
}

namespace {
bool FileExists(const std::u16string& path) {
  struct stat info {};
  return stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

bool LoadPackage(const std::u16string& path) { return FileExists(path) || FileExists(path + u".kvd"); }
