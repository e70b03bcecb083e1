// Automation: answers for modal UI given in advance, the record of message boxes shown,
// and beeps.
#include <algorithm>

#include "platform/win/automation.h"
#include "platform/win/src/user/user_internal.h"

namespace win::automation {

namespace {
// Never deleted, so answers can still be taken while static objects are being destroyed.
std::vector<ScriptedAnswer>& Answers() {
  static auto* v = new std::vector<ScriptedAnswer>;
  return *v;
}
std::vector<ShownMessageBox>& Shown() {
  static auto* v = new std::vector<ShownMessageBox>;
  return *v;
}
std::vector<UINT>& BeepList() {
  static auto* v = new std::vector<UINT>;
  return *v;
}
}  // namespace

void AddAnswer(ScriptedAnswer answer) { Answers().push_back(std::move(answer)); }

// Searches from the newest answer to the oldest, so a later answer overrides an earlier one that
// matches too. The matches callback must not add or clear answers, because the loop is walking the
// same vector.
std::optional<std::any> TakeAnswer(std::string_view kind,
                                   const std::function<bool(const std::string&)>& matches) {
  auto& v = Answers();
  for (size_t i = v.size(); i-- > 0;) {
    if (v[i].kind != kind || !matches(v[i].match)) continue;
    // Copied before the entry may be erased below.
    std::any payload = v[i].payload;
    // With uses = 2 the first take leaves 1 and the second removes the entry. An answer added with
    // 0 or less is not counted down and stays until ClearAnswers.
    if (v[i].uses > 0 && --v[i].uses == 0) v.erase(v.begin() + static_cast<long>(i));
    return payload;
  }
  return std::nullopt;
}

void ClearAnswers() { Answers().clear(); }

void AnswerDialog(std::string match, DialogScript script, int uses) {
  AddAnswer({"dialog", std::move(match), std::move(script), uses});
}

void AnswerMessageBox(std::string match, int buttonId, int uses) {
  AddAnswer({"messagebox", std::move(match), buttonId, uses});
}

// The answer matches the template name or the caption, both without case; an empty name or caption
// matches nothing.
std::optional<DialogScript> TakeDialogScript(std::string_view name, std::string_view caption) {
  auto a = TakeAnswer("dialog", [&](const std::string& m) {
    return (!name.empty() && win::detail::EqualNoCase(m, name)) ||
           (!caption.empty() && win::detail::EqualNoCase(m, caption));
  });
  if (!a) return std::nullopt;
  // The payload must be exactly a DialogScript, as AnswerDialog stores it; any_cast throws for
  // another type.
  return std::any_cast<DialogScript>(*a);
}

bool TakeMessageBoxAnswer(std::string_view caption, std::string_view text, UINT, int* answer) {
  auto a = TakeAnswer("messagebox", [&](const std::string& m) {
    // The caption must match whole and with case, while the text need only contain the match. An
    // empty match fits only a box with an empty caption, not every text.
    return m == caption || (!m.empty() && text.find(m) != std::string_view::npos);
  });
  if (!a) return false;
  // The answer is used up even when the caller passes null and only wants to know that there was
  // one.
  if (answer) *answer = std::any_cast<int>(*a);
  return true;
}

void RecordMessageBox(std::string_view caption, std::string_view text, UINT style, int answer) {
  Shown().push_back({std::string(caption), std::string(text), style, answer});
}

// A reference to the live list, which later message boxes extend and ClearMessageBoxes empties.
const std::vector<ShownMessageBox>& MessageBoxesShown() { return Shown(); }
void ClearMessageBoxes() { Shown().clear(); }

const std::vector<UINT>& Beeps() { return BeepList(); }
void ClearBeeps() { BeepList().clear(); }

}  // namespace win::automation

namespace win::detail {
void RecordBeep(UINT type) { win::automation::BeepList().push_back(type); }
}  // namespace win::detail
