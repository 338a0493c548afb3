// The pictures that the rows of a list draw alike (avatar frames, bubbles,
// separators): one element per file, made when the first row asks for it and
// shared by every row that holds the set, which goes with the last of them.
// A page of 50 rows then resolves, checks and loads each of those files once,
// not once a row. The elements are drawn at a rectangle and never placed, so
// sharing them changes nothing a row shows.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>

class RowPictures {
 public:
  // The set the living rows hold, or a new one.
  static std::shared_ptr<RowPictures> Shared();

  // The picture of that file (a MakeRowPicture), made at the first ask; null
  // when no element could be made.
  IGFElement* Picture(const std::u16string& path);

 private:
  std::map<std::u16string, ComPtr<IGFElement>> pictures_;
};
