// The column editor that creating and modifying a table share: the column definitions
// being edited, the state of the table dialogs, and the DDL pieces both issue.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "catalog/catdoc.h"
#include "platform/srvcaps/srvcaps.h"

namespace cattbl {

constexpr int kMaxColumns = 255;

struct ColumnDef {
  char name[65];
  char loadName[65];
  char label[31];
  char comment[255];
  BYTE position;
  BYTE typeCode;
  WORD typeIndex;
  SHORT length;
  SHORT scale;
  WORD required;
  WORD unique;
  WORD uniqueAtLoad;
  BYTE flags;
  WORD labelChanged, commentChanged;
};

#define CDF_NEW 0x01
#define CDF_DELETED 0x02
#define CDF_TYPECHANGED 0x04
#define CDF_NAMECHANGED 0x08
#define CDF_LENGTHCHANGED 0x10

enum EditorState { EDIT_NEW, EDIT_SHOWN, EDIT_CHANGED };

// The create dialogs' shared state: one table is created at a time.
struct CreateState {
  HWND window = nullptr;
  CatalogInstanceInfo* info = nullptr;
  char table[65] = "";
  char label[31] = "";
  char comment[255] = "";
  std::vector<ColumnDef> columns;
  EditorState state = EDIT_NEW;
  int shown = -1;     // index into columns of the shown entry
  bool filling = false;  // fields are being set by the program, not edited
  // Modifying an existing table (the modify dialog's rules apply).
  bool modify = false;
  bool holdsRows = false;
  bool indexPrivilege = true;
  bool renamed = false;
  // Creating from another source: the table was made by the kernel's transfer (the
  // column dialog is not shown), and the import file chosen for it.
  bool byTransfer = false;
  FileDialogInfo importFile{};
};
extern CreateState* g_create;

int ServerType();
bool Cap(int n);
const SrvColTypeInfo* TypeEntry(WORD index);
int Kind(BYTE code);
std::string Quoted(const char* name);
std::string Literal(const char* text);
std::string FieldText(HWND dialog, int id);
void Message(HWND dialog, UINT text, int focus = 0);
void Renumber();
int LiveCount();
void FillList(HWND dialog, int select);
void SetFields(HWND dialog, const ColumnDef* c);
void UpdateEnables(HWND dialog);
bool Apply(HWND dialog);
bool Execute(HWND dialog, const std::string& statement);
std::string Merge(UINT id, std::initializer_list<std::string> parts);
std::string TypeText(const ColumnDef& c);
std::string NullText(const ColumnDef& c);
int UniqueColumns(HWND dialog, bool changedOnly);
int ColumnLabels(HWND dialog);
bool TableLabels(HWND dialog);
void EndChange(HWND dialog, bool commit);
void CaseField(HWND dialog, int id, int limitCap);
std::string CaseName(std::string s);
// The column editor's messages, shared by the create and the modify dialog.
BOOL ColumnEditorMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL (*onOk)(HWND dialog));
void FillTypeList(HWND dialog);
// Shows the list entry of that index (-1: the editor for a new column).
void ShowColumn(HWND dialog, int index);

}  // namespace cattbl
