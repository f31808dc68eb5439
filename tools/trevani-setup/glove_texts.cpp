/*
 * Builds the window's messages by joining a cause, given by the caller or worded by the link's
 * texts, to the steps that mend it.
 */
#include "tools/trevani-setup/glove_texts.h"

#include "link/port_texts.h"

std::string UnreadableProjectText(const Project::FileState& state) {
  return "The project file could not be read whole (" + state.error +
         "), so nothing is saved over it: give this user read access to it, or move it away, "
         "and start again.";
}

std::string Sentence(const std::string& text) {
  std::string sentence = text;
  // Only a to z are raised, so a digit or a UTF-8 byte stays as it is: "port busy" becomes "Port
  // busy.", and an empty text stays empty.
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] -= 'a' - 'A';
  if (!sentence.empty() && sentence.back() != '.') sentence += '.';
  return sentence;
}

std::string PortFailedText(std::int32_t comport, const std::string& reason) {
  return PortNotOpenedText(comport, reason) +
         ": plug the glove in, close any other program that uses it, and select the glove "
         "again.";
}

std::string SilentGloveText(std::int32_t comport) {
  return GloveSilentText(comport) + ": switch it on, check that COM" + std::to_string(comport) +
         " is its port (Check...), and select the glove again.";
}
