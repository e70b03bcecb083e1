// Writes a sample form of the DEMO database, or its copy for another database:
//
//   make_sample_form FORM.JFM DATABASE USER [--lower] [--form KIND]
//
// KIND (default EMPLOYEES):
//   EMPLOYEES    data fields EMPNO, LASTNAME, FIRSTNAME, DEPTNO, HIRED (a new row's starts
//                at today's date) and SALARY of the
//                columns' data types, each with its label, an unbound field for a formula (JAHRESGEHALT) with its
//                label, a combo box of MANAGER, a line, a frame and a picture with its
//                image (a record 455 of the file), on table EMPLOYEES;
//   EMPTABLE     one table window of EMPLOYEES with the columns EMPNO, LASTNAME,
//                FIRSTNAME, DEPTNO, HIRED and SALARY;
//   CUSTOMERS    the fields of CUSTOMERS with NOTES as a long text in a multi-line field,
//                CREDIT kept from 0 to 100000 and COMPANY unique;
//   CUSTTABLE    one table window of CUSTOMERS with the columns CUSTNO, COMPANY (unique)
//                and NOTES (a long text);
//   ORDERTOTALS  the fields of the view ORDERTOTALS;
//   VISITS       the fields of VISITS, a table without a key;
//   REGIONS      the fields of REGIONS of the creator SALES;
//   DEPTEMP      the fields DEPTNO, NAME and LOCATION of DEPARTMENTS over a table window
//                of EMPLOYEES (the columns of EMPTABLE) linked to them by DEPTNO;
//   SCRATCH      the fields ID and NAME of a test's table SCRATCH (ID INTEGER, NAME
//                VARCHAR), for tests that make the rows they need;
//   ORDERLINES   the fields of ORDERLINES, a field DESCRIPTION filled from PRODUCTS by
//                PRODNO, and LINENO counting on from the highest line number;
//   PORTRAITS    the fields EMPNO and LASTNAME of EMPLOYEES and a picture FOTO filled from
//                a test's table PHOTOS (EMPNO INTEGER, IMAGE a long binary) by EMPNO.
// Each form stores its tables' update keys where they have one. --lower names tables and
// columns in lower case (a PostgreSQL copy). The form is built
// through the object model of the form module and written as its form file. Exit
// status 0 when the file was written, 2 for a wrong command line.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/form_objlib.h"
#include "form/core/form_page.h"
#include "form/core/frmobj.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/lookups.h"
#include "form/runtime/plan_blocks.h"
#include "platform/objlib/objlib.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"

namespace {

bool lower = false;

std::string Name(const char* s) {
  std::string out = s;
  if (lower)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The layout below is in steps of 15 form units (thousandths of an inch), about 1.4
// pixels on the reference screen: a field 90 steps wide is 130 pixels.
constexpr int kStep = 15;

FormObject* Add(FormObject* form, LPCSTR cls, const char* name, SHORT x, SHORT y, SHORT w, SHORT h) {
  FormObject* o = FomCreateObject(cls, form, TRUE);
  if (!o) return nullptr;
  FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
  FomRect rect{static_cast<SHORT>(x * kStep), static_cast<SHORT>(y * kStep), static_cast<SHORT>((x + w) * kStep),
               static_cast<SHORT>((y + h) * kStep)};
  FomSetProp(o, FOMP_RECT, &rect, sizeof rect);
  return o;
}

bool Bind(FormObject* o, const char* column, const char* table = "EMPLOYEES") {
  std::string binding = Name(table) + '\0' + Name(column) + '\0' + '\0';
  return FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
}

bool SetCaption(FormObject* o, const char* caption) {
  return FomSetProp(o, FOMP_CAPTION, caption, static_cast<SHORT>(std::strlen(caption) + 1));
}

bool Label(FormObject* form, const char* column, const char* caption, SHORT y) {
  std::string name = std::string("Beschriftung") + column;
  FormObject* label = Add(form, "Beschriftung", name.c_str(), 8, y, 60, 10);
  return label && FomSetProp(label, FOMP_CAPTION, caption, static_cast<SHORT>(std::strlen(caption) + 1));
}

// The picture's image: a 24-bit BMP of 48 x 40 pixels, a head and shoulders in blue
// on a pale ground, drawn the same on every run.
std::string PortraitBmp() {
  const int w = 48, h = 40, stride = (w * 3 + 3) & ~3;
  std::string v(54 + static_cast<size_t>(stride) * h, '\0');
  auto put32 = [&](size_t at, uint32_t x) { std::memcpy(&v[at], &x, 4); };
  v[0] = 'B', v[1] = 'M';
  put32(2, static_cast<uint32_t>(v.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  v[26] = 1, v[28] = 24;
  for (int row = 0; row < h; ++row) {
    int y = h - 1 - row;  // rows are stored from the bottom up
    for (int x = 0; x < w; ++x) {
      int dx = x - w / 2, headY = y - 13, shoulderY = y - 44;
      bool head = dx * dx + headY * headY <= 81;
      bool shoulders = dx * dx + shoulderY * shoulderY <= 400;
      unsigned char r = 235, g = 240, b = 250;
      if (head || shoulders) r = 40, g = 70, b = 140;
      size_t at = 54 + static_cast<size_t>(row) * stride + 3 * static_cast<size_t>(x);
      v[at] = static_cast<char>(b), v[at + 1] = static_cast<char>(g), v[at + 2] = static_cast<char>(r);
    }
  }
  return v;
}

// A column and its data type as the table has it: 1 integer, 4 text, 6 long text,
// 7 decimal, 8 date, 10 date and time.
struct Column {
  const char* name;
  const char* caption;
  BYTE dataType;
};

bool BuildEmployees(FormObject* form, FormDocument& document, const char* file) {
  // The columns' data types as the table has them: 1 integer, 4 text, 7 decimal, 8 date.
  const struct {
    const char* column;
    const char* caption;
    BYTE dataType;
  } fields[] = {{"EMPNO", "Nummer:", 1},    {"LASTNAME", "Name:", 4}, {"FIRSTNAME", "Vorname:", 4},
                {"DEPTNO", "Abteilung:", 1}, {"HIRED", "Eintritt:", 8}, {"SALARY", "Gehalt:", 7}};
  SHORT y = 10;
  bool ok = true;
  for (const auto& f : fields) {
    ok = ok && Label(form, f.column, f.caption, y);
    FormObject* field = Add(form, "Datenfeld", f.column, 72, y, 90, 12);
    ok = ok && field && Bind(field, f.column) && FomSetProp(field, FOMP_DATATYPE, &f.dataType, 1);
    y = static_cast<SHORT>(y + 16);
  }
  // The page shows the table itself (a counter asks it for its highest number).
  std::string shown = std::string(lower ? "public" : "SYSADM") + "." + Name("EMPLOYEES");
  ok = ok && FomSetProp(form, FOMP_TABLE, shown.c_str(), static_cast<SHORT>(shown.size() + 1));
  // A new employee is hired today unless the user says otherwise.
  const std::string hiredToday = std::string("\1\0", 2) + "System Datum" + '\0';
  FormObject* hired = FomFindChildByName(form, "HIRED");
  ok = ok && hired && FomSetProp(hired, FOMP_INITVALUE, hiredToday.data(), static_cast<SHORT>(hiredToday.size()));
  // A field of no column: what a formula fills.
  ok = ok && Label(form, "JAHRESGEHALT", "Jahresgehalt:", y);
  ok = ok && Add(form, "Datenfeld", "JAHRESGEHALT", 72, y, 90, 12);
  y = static_cast<SHORT>(y + 16);
  ok = ok && Label(form, "MANAGER", "Vorgesetzter:", y);
  FormObject* manager = Add(form, "Einzeilige Auswahlliste", "MANAGER", 72, y, 90, 60);
  ok = ok && manager && Bind(manager, "MANAGER");
  ok = ok && Add(form, "Linie", "Linie1", 8, static_cast<SHORT>(y + 20), 250, 1);
  ok = ok && Add(form, "Rahmen", "Rahmen1", 4, 4, 260, static_cast<SHORT>(y + 30));
  FormObject* picture = Add(form, "Bild", "Bild1", 180, 10, 70, 60);
  ok = ok && picture;
  OBXMCLIENTRECORD client{};
  lstrcpyn(client.title, file, sizeof client.title);
  document.objectClient = OBXMREGISTERCLIENT(&client);
  std::string image = PortraitBmp();
  DWORD object = OBXMCREATEOBJECT(document.objectClient, image.data(), static_cast<DWORD>(image.size()), 1);
  // The picture takes the object as it takes any new one; the file then holds its bytes.
  if (ok && object) FomSendMessage(picture, FOMM_OBJECTNOTIFY, static_cast<LPARAM>(object), 0);
  ok = ok && object && FormPictureObject(picture) == object;
  return ok;
}

// A label and a data field per column (long text in a multi-line field), on one table.
bool BuildFields(FormObject* form, const char* table, const Column* columns, size_t count) {
  SHORT y = 10;
  bool ok = true;
  for (size_t i = 0; i < count; ++i) {
    const Column& c = columns[i];
    bool isLong = c.dataType == 6;
    ok = ok && Label(form, c.name, c.caption, y);
    FormObject* field = Add(form, isLong ? "Mehrzeiliges Textfeld" : "Datenfeld", c.name, 72, y, isLong ? 180 : 90,
                            isLong ? 48 : 12);
    ok = ok && field && Bind(field, c.name, table) && FomSetProp(field, FOMP_DATATYPE, &c.dataType, 1);
    y = static_cast<SHORT>(y + (isLong ? 52 : 16));
  }
  return ok;
}

// One table window showing the table, a column per entry.
bool BuildTableWindow(FormObject* form, const char* table, const Column* columns, size_t count) {
  FormObject* window = Add(form, "Tabellenfenster", table, 8, 8, 300, 160);
  std::string name = Name(table);
  bool ok = window && FomSetProp(window, FOMP_TABLE, name.c_str(), static_cast<SHORT>(name.size() + 1));
  for (size_t i = 0; ok && i < count; ++i) {
    FormObject* column = Add(window, "Tabellenspalte", columns[i].name, 0, 0, 50, 0);
    ok = column && Bind(column, columns[i].name, table) && SetCaption(column, columns[i].caption) &&
         FomSetProp(column, FOMP_DATATYPE, &columns[i].dataType, 1);
  }
  return ok;
}

constexpr Column kEmployeeColumns[] = {{"EMPNO", "Nummer", 1},    {"LASTNAME", "Name", 4},   {"FIRSTNAME", "Vorname", 4},
                                       {"DEPTNO", "Abteilung", 1}, {"HIRED", "Eintritt", 8}, {"SALARY", "Gehalt", 7}};
constexpr Column kCustomerColumns[] = {{"CUSTNO", "Kunde:", 1},  {"COMPANY", "Firma:", 4}, {"CITY", "Ort:", 4},
                                       {"COUNTRY", "Land:", 4},  {"CREDIT", "Kredit:", 7}, {"SINCE", "Seit:", 8},
                                       {"NOTES", "Notizen:", 6}};
// The customers' fields; a credit lies between 0 and 100000, and no two customers share a
// company name (checked before the rows are written).
bool BuildCustomers(FormObject* form, const char* table) {
  if (!BuildFields(form, table, kCustomerColumns, std::size(kCustomerColumns))) return false;
  ValidationRules credit{};
  credit.rules[0].flags = RULE_RANGE;
  lstrcpyn(credit.rules[0].low, "0", sizeof credit.rules[0].low);
  lstrcpyn(credit.rules[0].high, "100000", sizeof credit.rules[0].high);
  ValidationRules company{};
  company.flags = VRF_UNIQUE;
  FormObject* creditField = FomFindChildByName(form, "CREDIT");
  FormObject* companyField = FomFindChildByName(form, "COMPANY");
  return creditField && companyField && FomSetProp(creditField, FOMP_VALIDATION, &credit, sizeof credit) &&
         FomSetProp(companyField, FOMP_VALIDATION, &company, sizeof company);
}

// A table window of customers whose last column holds a long text; its company column
// is unique as the customers' field is.
bool BuildCustomerTable(FormObject* form, const char* table) {
  constexpr Column kColumns[] = {{"CUSTNO", "Kunde", 1}, {"COMPANY", "Firma", 4}, {"NOTES", "Notizen", 6}};
  if (!BuildTableWindow(form, table, kColumns, std::size(kColumns))) return false;
  ValidationRules company{};
  company.flags = VRF_UNIQUE;
  FormObject* companyColumn = FomFindChildByName(form, "COMPANY");
  return companyColumn && FomSetProp(companyColumn, FOMP_VALIDATION, &company, sizeof company);
}

constexpr Column kOrderTotalColumns[] = {
    {"ORDERNO", "Auftrag:", 1}, {"COMPANY", "Firma:", 4}, {"ORDERED", "Bestellt:", 10}, {"TOTAL", "Summe:", 7}};
constexpr Column kVisitColumns[] = {{"CUSTNO", "Kunde:", 1}, {"VISITED", "Besucht:", 8}, {"REMARK", "Bemerkung:", 4}};
constexpr Column kRegionColumns[] = {{"REGION", "Region:", 4}, {"NAME", "Name:", 4}, {"TARGET", "Ziel:", 7}};
constexpr Column kScratchColumns[] = {{"ID", "Nummer:", 1}, {"NAME", "Name:", 4}};

// A master page of DEPARTMENTS (its fields DEPTNO, NAME, LOCATION) over a table window of
// its EMPLOYEES: a plan of two levels, the employees linked to their department by DEPTNO.
bool BuildDepartmentsAndEmployees(FormObject* form) {
  constexpr Column kDepartmentColumns[] = {{"DEPTNO", "Abteilung:", 2}, {"NAME", "Name:", 4}, {"LOCATION", "Ort:", 4}};
  bool ok = BuildFields(form, "DEPARTMENTS", kDepartmentColumns, std::size(kDepartmentColumns));
  FormObject* window = Add(form, "Tabellenfenster", "EMPLOYEES", 8, 60, 300, 120);
  std::string table = Name("EMPLOYEES");
  ok = ok && window && FomSetProp(window, FOMP_TABLE, table.c_str(), static_cast<SHORT>(table.size() + 1));
  for (const Column& c : kEmployeeColumns) {
    FormObject* column = ok ? Add(window, "Tabellenspalte", c.name, 0, 0, 50, 0) : nullptr;
    ok = column && Bind(column, c.name, "EMPLOYEES") && SetCaption(column, c.caption) &&
         FomSetProp(column, FOMP_DATATYPE, &c.dataType, 1);
  }
  // The plan: the master and its detail, their levels, and the one link between them.
  std::string tables = Name("DEPARTMENTS") + '\0' + Name("EMPLOYEES") + '\0' + '\0';
  const WORD levels[] = {0, 1, FORM_TABLELEVELS_END};
  std::string links(FormLinkListSize(1), '\0');
  auto* head = reinterpret_cast<FormLinkListHead*>(links.data());
  head->count = 1;
  FormLinkEntry& link = FormLinkEntries(head)[0];
  link.lastOfTable = 1;
  lstrcpyn(link.masterTable, Name("DEPARTMENTS").c_str(), sizeof link.masterTable);
  lstrcpyn(link.dependentTable, Name("EMPLOYEES").c_str(), sizeof link.dependentTable);
  lstrcpyn(link.masterColumn, Name("DEPTNO").c_str(), sizeof link.masterColumn);
  lstrcpyn(link.dependentColumn, Name("DEPTNO").c_str(), sizeof link.dependentColumn);
  lstrcpyn(link.comparison, "=", sizeof link.comparison);
  std::string master = Name("DEPARTMENTS");
  return ok && FomSetProp(form, FOMP_TABLE, master.c_str(), static_cast<SHORT>(master.size() + 1)) &&
         FomSetProp(form, FOMP_FORMAT, tables.data(), static_cast<SHORT>(tables.size())) &&
         FomSetProp(form, FOMP_VALIDATION, levels, sizeof levels) &&
         FomSetProp(form, FOMP_LOOKUP, links.data(), static_cast<SHORT>(links.size()));
}

// ORDERLINES: the lines of an order, DESCRIPTION (no column) filled from PRODUCTS by
// PRODNO, and LINENO counting on from the table's highest line number.
bool BuildOrderLines(FormObject* form, const char* table) {
  constexpr Column kLineColumns[] = {{"ORDERNO", "Auftrag:", 1}, {"LINENO", "Zeile:", 2}, {"PRODNO", "Artikel:", 1},
                                     {"QUANTITY", "Menge:", 1},  {"DISCOUNT", "Rabatt:", 7}};
  bool ok = BuildFields(form, table, kLineColumns, std::size(kLineColumns));
  // The page shows the table itself: the counter asks it for its highest line number.
  std::string shown = std::string(lower ? "public" : "SYSADM") + "." + Name(table);
  ok = ok && FomSetProp(form, FOMP_TABLE, shown.c_str(), static_cast<SHORT>(shown.size() + 1));
  SHORT y = static_cast<SHORT>(10 + 16 * std::size(kLineColumns));
  ok = ok && Label(form, "DESCRIPTION", "Bezeichnung:", y);
  FormObject* description = Add(form, "Datenfeld", "DESCRIPTION", 72, y, 180, 12);
  BYTE text = 4;
  ok = ok && description && FomSetProp(description, FOMP_DATATYPE, &text, 1);
  LookupDesc lookup{};
  std::string products = std::string(lower ? "public" : "SYSADM") + "." + Name("PRODUCTS");
  lstrcpyn(lookup.table, products.c_str(), sizeof lookup.table);
  lstrcpyn(lookup.resultColumn, Name("DESCRIPTION").c_str(), sizeof lookup.resultColumn);
  lstrcpyn(lookup.matchColumn, Name("PRODNO").c_str(), sizeof lookup.matchColumn);
  lstrcpyn(lookup.sourceField, "PRODNO", sizeof lookup.sourceField);
  lookup.missAction = LOOKUP_MISS_EMPTY;
  lookup.reportFlags = LOOKUP_REPORT_STATUS | LOOKUP_REPORT_BEEP;
  ok = ok && FomSetProp(description, FOMP_LOOKUP, &lookup, sizeof lookup);
  // The counter rule: kind 2, start and increment texts, the started word and the last
  // value (13 bytes) zero until it is first used.
  std::string counter = std::string("\x02\x00", 2) + "1" + '\0' + "1" + '\0' + std::string(19, '\0');
  FormObject* line = FomFindChildByName(form, "LINENO");
  ok = ok && line && FomSetProp(line, FOMP_INITVALUE, counter.data(), static_cast<SHORT>(counter.size()));
  return ok;
}

// PORTRAITS: each employee's picture read from PHOTOS by EMPNO.
bool BuildPortraits(FormObject* form, const char* table) {
  bool ok = BuildFields(form, table, kEmployeeColumns, 2);
  FormObject* picture = ok ? Add(form, "Bild", "FOTO", 180, 10, 70, 60) : nullptr;
  LookupDesc lookup{};
  std::string photos = std::string(lower ? "public" : "SYSADM") + "." + Name("PHOTOS");
  lstrcpyn(lookup.table, photos.c_str(), sizeof lookup.table);
  lstrcpyn(lookup.resultColumn, Name("IMAGE").c_str(), sizeof lookup.resultColumn);
  lstrcpyn(lookup.matchColumn, Name("EMPNO").c_str(), sizeof lookup.matchColumn);
  lstrcpyn(lookup.sourceField, "EMPNO", sizeof lookup.sourceField);
  lookup.missAction = LOOKUP_MISS_EMPTY;
  return picture && FomSetProp(picture, FOMP_LOOKUP, &lookup, sizeof lookup);
}

struct Kind {
  const char* kind;
  const char* formName;
  const char* table;  // with its creator where it is not the user's
};
constexpr Kind kKinds[] = {{"EMPLOYEES", "Mitarbeiter", "EMPLOYEES"}, {"EMPTABLE", "Mitarbeiterliste", "EMPLOYEES"},
                           {"CUSTOMERS", "Kunden", "CUSTOMERS"},      {"ORDERTOTALS", "Auftragssummen", "ORDERTOTALS"},
                           {"VISITS", "Besuche", "VISITS"},           {"REGIONS", "Regionen", "SALES.REGIONS"},
                           {"DEPTEMP", "Abteilungen", "DEPARTMENTS"}, {"SCRATCH", "Testtabelle", "SCRATCH"},
                           {"ORDERLINES", "Auftragszeilen", "ORDERLINES"}, {"CUSTTABLE", "Kundenliste", "CUSTOMERS"},
                           {"PORTRAITS", "Portr\xE4ts", "EMPLOYEES"}};

bool BuildKind(const Kind& k, FormObject* form, FormDocument& document, const char* file) {
  std::string kind = k.kind;
  if (kind == "EMPLOYEES") return BuildEmployees(form, document, file);
  if (kind == "EMPTABLE") return BuildTableWindow(form, k.table, kEmployeeColumns, std::size(kEmployeeColumns));
  if (kind == "CUSTOMERS") return BuildCustomers(form, k.table);
  if (kind == "CUSTTABLE") return BuildCustomerTable(form, k.table);
  if (kind == "ORDERTOTALS")
    return BuildFields(form, k.table, kOrderTotalColumns, std::size(kOrderTotalColumns));
  if (kind == "VISITS") return BuildFields(form, k.table, kVisitColumns, std::size(kVisitColumns));
  if (kind == "ORDERLINES") return BuildOrderLines(form, k.table);
  if (kind == "PORTRAITS") return BuildPortraits(form, k.table);
  if (kind == "DEPTEMP") return BuildDepartmentsAndEmployees(form);
  if (kind == "SCRATCH") return BuildFields(form, k.table, kScratchColumns, std::size(kScratchColumns));
  return BuildFields(form, k.table, kRegionColumns, std::size(kRegionColumns));
}

// The tables' keys, stored with the form as a wizard-made form stores them: a server
// without row identifiers writes a changed row back by them (VISITS, ORDERTOTALS and a
// test's SCRATCH have none and stay without).
struct TableKey {
  const char* table;
  const char* columns[2];
};
constexpr TableKey kTableKeys[] = {{"EMPLOYEES", {"EMPNO"}},         {"CUSTOMERS", {"CUSTNO"}},
                                   {"DEPARTMENTS", {"DEPTNO"}},      {"ORDERLINES", {"ORDERNO", "LINENO"}},
                                   {"SALES.REGIONS", {"REGION"}}};

// One section per table of the form's table list, in its order (a table without a key
// gets the empty one); nothing is stored when no table has a key.
bool StoreUpdateKeys(FormObject* form) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(form, FOMP_FORMAT, &data, &length)) return false;
  std::string keys;
  bool any = false;
  for (auto* t = static_cast<const char*>(data); *t; t += std::strlen(t) + 1) {
    auto key = std::find_if(std::begin(kTableKeys), std::end(kTableKeys),
                            [&](const TableKey& k) { return Name(k.table) == t; });
    std::string pairs;
    BYTE count = 0;
    for (int i = 0; key != std::end(kTableKeys) && i < 2 && key->columns[i]; ++i, ++count)
      pairs += std::string(t) + '\0' + Name(key->columns[i]) + '\0';
    keys += std::string(1, static_cast<char>(count)) + '\0' + pairs;
    any |= count > 0;
  }
  keys += '\0';
  return !any || FomSetProp(form, FOMP_INITVALUE, keys.data(), static_cast<SHORT>(keys.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const Kind* kind = &kKinds[0];
  bool usage = argc < 4;
  for (int i = 4; i < argc && !usage; ++i) {
    if (std::strcmp(argv[i], "--lower") == 0) {
      lower = true;
    } else if (std::strcmp(argv[i], "--form") == 0 && i + 1 < argc) {
      const char* wanted = argv[++i];
      auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                [&](const Kind& k) { return std::strcmp(k.kind, wanted) == 0; });
      usage = found == std::end(kKinds);
      kind = found;
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fprintf(stderr, "usage: make_sample_form FORM.JFM DATABASE USER [--lower] [--form KIND]\n");
    return 2;
  }
  HINSTANCE module = win::ModuleFromAddress(reinterpret_cast<const void*>(&FomCreateObject));
  if (!LIBMAIN(module, 0, 0, nullptr)) {
    std::fprintf(stderr, "make_sample_form: the form module did not start\n");
    return 1;
  }
  FormDocument document{};
  lstrcpyn(document.database, argv[2], sizeof document.database);
  lstrcpyn(document.user, argv[3], sizeof document.user);
  // The designer's own defaults of a new form: fields drawn ask for their column (from the
  // palette) and get a label.
  document.flagsA = FORMA_DESIGN | FORMA_GRID | FORMA_SNAP | FORMA_PALETTE | FORMA_DESIGNRIBBON | FORMA_RUNRIBBON |
                    FORMA_AUTOPROMPT | FORMA_AUTOLABELS;
  document.windowRect[2] = 460;
  document.windowRect[3] = 300;
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = root ? FomCreateObject("Form", root, TRUE) : nullptr;
  if (!form) return 1;
  FomSendMessage(form, FOMM_SETNAME, reinterpret_cast<LPARAM>(kind->formName), 0);
  FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0);
  std::string tables = Name(kind->table) + '\0' + '\0';
  FomSetProp(form, FOMP_FORMAT, tables.data(), static_cast<SHORT>(tables.size()));
  document.form = form;
  // What the form window gives a form that has none: format lists, font and colours.
  FormEnsureFormatLists(form);
  FomFontRecord font{8, "MS Sans Serif", 0, 0};
  FomSetProp(form, FOMP_FONT, &font, sizeof font);
  FomColors colors{static_cast<COLORREF>(FomSendMessage(form, FOMM_GETDEFTEXTCOLOR, 0, 0)),
                   static_cast<COLORREF>(FomSendMessage(form, FOMM_GETDEFBKCOLOR, 0, 0))};
  FomSetProp(form, FOMP_COLORS, &colors, sizeof colors);

  bool ok = BuildKind(*kind, form, document, argv[1]) && StoreUpdateKeys(form);
  if (!ok) {
    std::fprintf(stderr, "make_sample_form: an object could not be made\n");
    return 1;
  }
  std::string target = win::WindowsPath(argv[1]);
  if (target.empty()) {
    // A new file: its folder is mapped.
    std::string path = argv[1];
    size_t slash = path.rfind('/');
    std::string folder = win::WindowsPath(slash == std::string::npos ? "." : path.substr(0, slash));
    target = folder + "\\" + path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  if (!FormWriteFile(nullptr, &document, target.c_str())) {
    std::fprintf(stderr, "make_sample_form: %s could not be written\n", argv[1]);
    return 1;
  }
  FomSendMessage(form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(root);
  if (document.objectClient) OBXMUNREGISTERCLIENT(document.objectClient);
  return 0;
}
