// The host's side of outside text: a packet buffer decoded for the journal
// under an API the input picks, and scenario lines split into words whose
// field words are parsed and, when they parse, written as a packet the
// journal decodes again.
#include <cstdint>
#include <string>
#include <vector>

#include <zelvo/host/HostApiNames.h>
#include <zelvo/host/PacketLayout.h>

#include "FuzzInput.h"
#include "apphost/CallJournal.h"
#include "apphost/ScenarioRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::u16string api(HostApiNames::kAll[in.Byte() % HostApiNames::kAll.size()]);
  const std::uint8_t split = in.Byte();
  const std::size_t packetBytes = std::min<std::size_t>(in.Remaining(), split * 4u);
  // The packet on a heap copy of its exact size.
  std::vector<BYTE> packet(in.Here(), in.Here() + packetBytes);
  (void)CallJournal::DecodeFields(api, packet.empty() ? nullptr : packet.data(),
                                  static_cast<DWORD>(packet.size()));

  std::string line(reinterpret_cast<const char*>(in.Here()) + packetBytes, in.Remaining() - packetBytes);
  std::vector<std::string> words;
  if (!SplitScenarioWords(line, &words)) return 0;
  std::vector<PacketField> fields;
  for (const std::string& word : words) {
    PacketField field;
    if (ParseFieldWord(word, &field)) fields.push_back(field);
  }
  const std::vector<BYTE> written = packet_layout::Encode(fields);
  (void)CallJournal::DecodeFields(api, written.data(), static_cast<DWORD>(written.size()));
  return 0;
}
