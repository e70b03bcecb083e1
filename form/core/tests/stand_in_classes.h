// Stand-in classes of the object model, for its tests, fuzz target and benchmark: the
// sixteen classes of a form, each handing every message to FOMDEFPROC after logging it,
// except what a test answers itself (Answer) and what only the "Form" and group classes
// know: the form's document, and a group's member list (identities in a block property).
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "form/core/form_page.h"
#include "form/core/frmobj.h"

namespace formtest {

#define FORMTEST_MEMBERS 500  // the property a stand-in group keeps its members in

struct Sent {
  FormObject* object;
  UINT message;
  LPARAM p1, p2;
};

inline std::vector<Sent>& Log() {
  static std::vector<Sent> log;
  return log;
}
inline bool& Logging() {
  static bool on = false;
  return on;
}
// A test's own answer to a message; nullopt-like: return false to leave it to FOMDEFPROC.
inline std::function<bool(FormObject*, UINT, LPARAM, LPARAM, LRESULT*)>& Answer() {
  static std::function<bool(FormObject*, UINT, LPARAM, LPARAM, LRESULT*)> f;
  return f;
}

inline std::vector<DWORD> Members(FormObject* group) {
  void* data;
  WORD length;
  std::vector<DWORD> out;
  if (FomGetPropPtr(group, FORMTEST_MEMBERS, &data, &length)) {
    out.resize(length / 4);
    std::memcpy(out.data(), data, length);
  }
  return out;
}
inline void SetMembers(FormObject* group, const std::vector<DWORD>& members) {
  FomSetProp(group, FORMTEST_MEMBERS, members.data(), static_cast<SHORT>(members.size() * 4));
}

inline LRESULT CALLBACK StandIn(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (Logging()) Log().push_back({o, message, p1, p2});
  LRESULT answer;
  if (Answer() && Answer()(o, message, p1, p2, &answer)) return answer;
  return FOMDEFPROC(o, message, p1, p2);
}

inline LRESULT CALLBACK StandInForm(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (message == FOMM_SETDOCUMENT) {
    FomSetProp(o, FOMP_DOCUMENT, &p1, sizeof p1);
    return 1;
  }
  if (message == FOMM_GETDOCUMENT) {
    LPARAM document = 0;
    FomGetProp(o, FOMP_DOCUMENT, &document, sizeof document);
    return document;
  }
  // The form-wide lists are the real form class's.
  if (message >= FOMM_FORM_SETTABLES && message <= FOMM_FORM_CHECKTABLES) return FORMPAGEPROC(o, message, p1, p2);
  return StandIn(o, message, p1, p2);
}

inline LRESULT CALLBACK StandInGroup(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  auto* member = reinterpret_cast<FormObject*>(p2);
  std::vector<DWORD> members = Members(o);
  switch (message) {
    case FOMM_GROUP_ADD:
      members.push_back(member->identity);
      SetMembers(o, members);
      FomSendMessage(member, FOMM_SETGROUP, 0, reinterpret_cast<LPARAM>(o));
      return 1;
    case FOMM_GROUP_REMOVE:
      std::erase(members, member->identity);
      SetMembers(o, members);
      return 1;
    case FOMM_GROUP_CONTAINS:
      return std::count(members.begin(), members.end(), member->identity) ? 1 : 0;
    case FOMM_REMAP: {
      auto* count = reinterpret_cast<const DWORD*>(p2);
      for (DWORD& m : members) {
        FormObject* now = FomMapLookup(count, m);
        m = now ? now->identity : 0;
      }
      std::erase(members, 0u);
      SetMembers(o, members);
      break;
    }
  }
  return StandIn(o, message, p1, p2);
}

inline void RegisterStandInClasses() {
  static bool done = [] {
    struct {
      const char* name;
      WORD type, flags;
      FOMPROC proc;
    } classes[] = {{"Datenfeld", 4, 9, StandIn},
                   {"Mehrzeiliges Textfeld", 5, 11, StandIn},
                   {"Beschriftung", 12, 8, StandIn},
                   {"Optionsfeld", 7, 13, StandIn},
                   {"Umschaltkästchen", 8, 9, StandIn},
                   {"Gruppenrahmen", 9, 8, StandIn},
                   {"Tabellenfenster", 3, 9, StandIn},
                   {"Tabellenspalte", 13, 11, StandIn},
                   {"Auswahlliste", 14, 11, StandIn},
                   {"Einzeilige Auswahlliste", 15, 9, StandIn},
                   {"Linie", 17, 8, StandIn},
                   {"Rahmen", 16, 8, StandIn},
                   {"Bild", 18, 11, StandIn},
                   {"Form", 1, 8, StandInForm},
                   {"BaseForm", 0, 0, StandIn},
                   {"", 0, 0, StandInGroup}};
    for (auto& c : classes) {
      FomClassRecord r{};
      lstrcpyn(r.name, c.name, sizeof r.name);
      r.type = c.type;
      r.classFlags = c.flags;
      r.proc = c.proc;
      FomRegisterClass(&r);
    }
    return true;
  }();
  (void)done;
}

}  // namespace formtest
