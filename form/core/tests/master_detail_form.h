// A master/detail form written by a test: data fields of a master table on the form page
// and one table window per dependent table, each linked to the master by one column pair,
// built through the form module's object model (which must be started) and written as a
// form file, as the sample generator writes its forms.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_page.h"
#include "form/core/frmobj.h"
#include "form/runtime/plan_blocks.h"
#include "platform/win/win.h"

namespace formtest {

// The name serves as both the object's name and the column it is bound to; in a table window it is
// the heading as well.
struct FormColumn {
  std::string name;
  BYTE dataType;  // 1 integer, 4 text, 7 decimal, 8 date
};

// Each entry yields one name in the table list, one level word, one link entry and one table
// window, in the order of the vector.
struct DetailTable {
  std::string table;                // without creator
  std::string masterColumn, column;  // the link: master.masterColumn = table.column
  std::vector<FormColumn> columns;  // shown in the table window
};

// Copies by length, not as a C string, because the lists carry zero bytes inside them. The caller
// owns the handle and frees it.
inline HGLOBAL BlockOf(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes.size()));
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// The block is freed as soon as the message returns, whatever the answer, so the handle is valid
// only during the send.
inline bool SetFormBlock(FormObject* form, UINT message, const std::string& bytes) {
  HGLOBAL h = BlockOf(bytes);
  bool ok = FomSendMessage(form, message, reinterpret_cast<LPARAM>(h), 0) != 0;
  GlobalFree(h);
  return ok;
}

// Takes a size and stores corners: x 1100 with w 1400 gives right 2500. Returns null if the object
// cannot be created.
inline FormObject* AddObject(FormObject* parent, LPCSTR cls, const std::string& name, SHORT x, SHORT y, SHORT w,
                             SHORT h) {
  FormObject* o = FomCreateObject(cls, parent, TRUE);
  if (!o) return nullptr;
  FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name.c_str()), 0);
  FomRect rect{x, y, static_cast<SHORT>(x + w), static_cast<SHORT>(y + h)};
  FomSetProp(o, FOMP_RECT, &rect, sizeof rect);
  return o;
}

// The binding is table, zero, column, zero and a closing zero, so EMPLOYEES and PHOTO make
// 9+1+5+1+1 = 17 bytes. The size is passed because the text holds zeros.
inline bool BindObject(FormObject* o, const std::string& table, const FormColumn& c) {
  std::string binding = table + '\0' + c.name + '\0' + '\0';
  return FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size())) &&
         FomSetProp(o, FOMP_DATATYPE, &c.dataType, 1);
}

// Writes the form to `path` (a path of this system); false when an object or the file
// could not be made. `creator` qualifies the table list ("" leaves the names as they are).
inline bool WriteMasterDetailForm(const std::string& path, const std::string& database, const std::string& user,
                                  const std::string& creator, const std::string& master,
                                  const std::vector<FormColumn>& masterColumns, const std::vector<DetailTable>& details) {
  FormDocument document{};
  lstrcpyn(document.database, database.c_str(), sizeof document.database);
  lstrcpyn(document.user, user.c_str(), sizeof document.user);
  document.flagsA = FORMA_DESIGN | FORMA_RUNRIBBON;
  document.windowRect[2] = 600;
  document.windowRect[3] = 460;
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = root ? FomCreateObject("Form", root, TRUE) : nullptr;
  if (!form) return false;
  FomSendMessage(form, FOMM_SETNAME, reinterpret_cast<LPARAM>(master.c_str()), 0);
  FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0);
  document.form = form;
  // Only the table list gets the creator prefix; links, bindings and table properties keep the
  // bare names.
  auto qualified = [&](const std::string& t) { return creator.empty() ? t : creator + "." + t; };
  std::string tables = qualified(master) + '\0';
  // One 16-bit word per table, low byte first: 0 for the master, 1 for each detail, then a closing
  // 2. Two details give the words 0, 1, 1, 2.
  std::string levels(2, '\0');
  for (const DetailTable& t : details) {
    tables += qualified(t.table) + '\0';
    // The explicit length keeps the zero high byte, which a plain literal would lose.
    levels += std::string("\1\0", 2);
  }
  // A second zero ends the list after the last name's own terminator.
  tables += '\0';
  levels += std::string("\2\0", 2);
  std::string links(2, '\0');
  // The count goes into the low byte of a two-byte head, so it holds at most 255 details; the
  // entries follow directly.
  links[0] = static_cast<char>(details.size());
  for (const DetailTable& t : details) {
    FormLinkEntry e{};
    // Each detail has exactly one column pair, so its only entry is also its last.
    e.lastOfTable = 1;
    lstrcpyn(e.masterTable, master.c_str(), sizeof e.masterTable);
    lstrcpyn(e.masterColumn, t.masterColumn.c_str(), sizeof e.masterColumn);
    lstrcpyn(e.dependentTable, t.table.c_str(), sizeof e.dependentTable);
    lstrcpyn(e.dependentColumn, t.column.c_str(), sizeof e.dependentColumn);
    lstrcpyn(e.comparison, "=", sizeof e.comparison);
    links.append(reinterpret_cast<const char*>(&e), sizeof e);
  }
  // The && chain stops at the first block refused, and ok then stays false to the end, so no file
  // is written.
  bool ok = SetFormBlock(form, FOMM_FORM_SETTABLES, tables) && SetFormBlock(form, FOMM_FORM_SETLINKS, links) &&
            SetFormBlock(form, FOMM_FORM_SETTABLELEVELS, levels);
  ok = ok && FomSetProp(form, FOMP_TABLE, master.c_str(), static_cast<SHORT>(master.size() + 1));
  FormEnsureFormatLists(form);
  FomFontRecord font{8, "MS Sans Serif", 0, 0};
  FomSetProp(form, FOMP_FONT, &font, sizeof font);
  FomColors colors{static_cast<COLORREF>(FomSendMessage(form, FOMM_GETDEFTEXTCOLOR, 0, 0)),
                   static_cast<COLORREF>(FomSendMessage(form, FOMM_GETDEFBKCOLOR, 0, 0))};
  FomSetProp(form, FOMP_COLORS, &colors, sizeof colors);
  // Fields are 180 high and 240 apart. Three master columns stand at 150, 390 and 630, which puts
  // the first table window at 870.
  SHORT y = 150;
  for (const FormColumn& c : masterColumns) {
    FormObject* field = AddObject(form, "Datenfeld", c.name, 1100, y, 1400, 180);
    ok = ok && field && BindObject(field, master, c);
    y = static_cast<SHORT>(y + 240);
  }
  for (const DetailTable& t : details) {
    FormObject* window = AddObject(form, "Tabellenfenster", t.table, 150, y, 5000, 1500);
    ok = ok && window && FomSetProp(window, FOMP_TABLE, t.table.c_str(), static_cast<SHORT>(t.table.size() + 1));
    for (const FormColumn& c : t.columns) {
      // The table window is the parent, so columns are added beneath it in vector order; only
      // their width of 900 is set.
      FormObject* column = window ? AddObject(window, "Tabellenspalte", c.name, 0, 0, 900, 0) : nullptr;
      ok = ok && column && BindObject(column, t.table, c) &&
           FomSetProp(column, FOMP_CAPTION, c.name.c_str(), static_cast<SHORT>(c.name.size() + 1));
    }
    y = static_cast<SHORT>(y + 1700);
  }
  std::string target = win::WindowsPath(path);
  // When the full path yields no Windows path, the directory alone is converted and the file name
  // appended with a backslash.
  if (target.empty()) {
    size_t slash = path.rfind('/');
    target = win::WindowsPath(path.substr(0, slash)) + "\\" + path.substr(slash + 1);
  }
  ok = ok && FormWriteFile(nullptr, &document, target.c_str());
  // The document is a local variable, so the form must let go of its pointer before the objects
  // are destroyed and the function returns.
  FomSendMessage(form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(root);
  return ok;
}

}  // namespace formtest
