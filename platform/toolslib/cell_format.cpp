// The display texts of fetched values (cell_format.h): the settings' forms, made once a
// thread and again when the international settings change.
#include "platform/toolslib/cell_format.h"

#include "platform/toolslib/tools_internal.h"

namespace tools {

// One thread's prepared forms, parsed from the settings once and then used for value after value
// without locking.
struct CellForms {
  // Needed beside the generation, whose starting 0 could equal a real one.
  bool made = false;
  unsigned generation = 0;
  char decimal = ',';
  bool leadZero = true;
  DateForm date, time, dateTime;
};

const CellForms& CellFormsInForce() {
  thread_local CellForms forms;
  // Read before the settings: if it moves while the forms are made, the stored number is out of
  // date and the next call makes them again.
  unsigned generation = IntlGeneration();
  if (!forms.made || forms.generation != generation) {
    ConvSettings s = SettingsOfIntl();
    forms.decimal = s.decimal;
    forms.leadZero = s.leadZero;
    std::string date(s.dateStyle == 1 || s.dateStyle == 3 ? s.longDate : s.shortDate);
    std::string time = TimePicture(s);
    forms.date.Make(date, s);
    forms.time.Make(time, s);
    forms.dateTime.Make(date + " " + time, s);
    forms.generation = generation;
    forms.made = true;
  }
  return forms;
}

int FormatNumberCell(const CellForms& f, const DbNumber& n, int minDecimals, char* out) {
  // NULL is an empty text of length 0, unlike -1, which sends the caller to the conversion block.
  if (n.len == 0) return 0;
  size_t len = FormatPlainBytes(n, f.decimal, 0, f.leadZero, minDecimals, out, kCellTextRoom);
  return len ? static_cast<int>(len) : -1;
}

int FormatDateCell(const CellForms& f, const DbNumber& n, int kind, char* out) {
  NumDateParts parts;
  if (!NumDecodeDate(&n, &parts)) return -1;
  // Any kind other than date or time gets the date-time form.
  const DateForm& form = kind == TCK_DATE ? f.date : kind == TCK_TIME ? f.time : f.dateTime;
  return form.Format(parts, out, kCellTextRoom);
}

}  // namespace tools
