// Resource ids of the form module (resources/frmdoc/frmdoc.rc).
#pragma once

#define IDS_FORM_FILTER 1
#define IDS_FORM_DISPLAYNAME 3
#define IDS_FORM_CAPTIONPREFIX 4
#define IDS_FORM_SHORTNAME 5
#define IDS_FORM_VERSIONTEXT 6
#define IDS_FORM_READY 7
#define IDS_FORM_NOTECAPTION 8
#define IDS_FORM_WARNINGCAPTION 9
#define IDS_FORM_ERRORCAPTION 10
#define IDS_FORM_NOMEMORY 11
#define IDS_FORM_REPORTFILTER 20
#define IDS_FORM_SAVING 22
#define IDS_FORM_WRITEERROR 23
#define IDS_FORM_READING 24
#define IDS_FORM_READERROR 25
#define IDS_FORM_OLDVERSION 26
#define IDS_FORM_FILEDESCRIPTION 130
#define IDS_FORM_INFOCAPTION 131
#define IDS_FORM_LOGINLABEL 132
#define IDS_FORM_UPDATEKEYSERROR 146
#define IDS_FORM_FILTERTEXT 618
#define IDS_FORM_NODESIGNMODE 619
#define IDS_FORM_WRONGPASSWORD 621
#define IDS_FORM_NORUNMODE 625
#define IDS_FORM_NEWTEXT 626
#define IDS_FORM_NAMEINUSE 701
#define IDS_FORM_SAVECHANGES 27
#define IDS_FORM_SAVEAS 28
#define IDS_FORM_UNTITLED 69
#define IDS_FORM_NODATAENTRY 660

// The switch to data entry: its query failed (form_page.cpp, form_commands.cpp).
#define IDS_FORM_RUNQUERYFAILED 627

// Keys of section "Form".
#define IDS_FORM_KEY_DATAENTRY 142
#define IDS_FORM_KEY_STARTQBE 143
#define IDS_FORM_KEY_LABELPLACEMENT 601
#define IDS_FORM_KEY_ALIGNMENT 602
#define IDS_FORM_KEY_AUTOLABELS 605
#define IDS_FORM_KEY_AUTOGROUP 606
#define IDS_FORM_KEY_AUTOPROMPT 607
#define IDS_FORM_KEY_TEMPLATES 608
#define IDS_FORM_KEY_AUTOAPPLY 609
#define IDS_FORM_KEY_KEEPTOOL 610
#define IDS_FORM_KEY_LINE 612
#define IDS_FORM_KEY_BORDER 613
#define IDS_FORM_KEY_STROKE 614
#define IDS_FORM_KEY_PAGECOLOR 615
#define IDS_FORM_KEY_PICTUREDISPLAY 616

// Class names, in the order of their registration; 20035 (the group) is not in the table.
#define IDS_FORM_CLASS_FIRST 20021
#define IDS_FORM_CLASS_FORM 20034
#define IDS_FORM_CLASS_GROUP 20035
#define IDS_FORM_DOCCLASS 20036
#define IDS_FORM_CLASS_BASEFORM 20037

// Formulas.
#define IDS_FORM_FN_SUM 420
#define IDS_FORM_FN_COUNT 421
#define IDS_FORM_FN_AVERAGE 422
#define IDS_FORM_FN_MINIMUM 423
#define IDS_FORM_FN_MAXIMUM 424
#define IDS_FORM_FN_VALUEPROC 425
#define IDS_FORM_FORMULASREFUSED 426

// Commands and form-editor hooks.
#define IDS_FORM_NOINPUTMASK 60
#define IDS_FORM_NORESOURCES 624

// Object classes (fields, choices, static objects).
#define IDS_FORM_UNNAMED 21

// Picture objects (cls_picture.cpp): the object commands they add to the frame's menu.
#define IDS_FORM_PICTURE_PASTEFROM 300
#define IDS_FORM_PICTURE_INSERTOBJECT 301
#define IDS_FORM_PICTURE_PASTE 302
#define IDS_FORM_PICTURE_COPY 303
#define IDS_FORM_PICTURE_COPYTO 304

// ---- Statement layer: statements, connections, fetching, the SELECT class ----
#define IDS_FRT_TOOMANYROWS 67
#define IDS_FRT_ORDERBY 200
#define IDS_FRT_SELECTDISTINCT 201
#define IDS_FRT_SELECTALL 202
#define IDS_FRT_WHERE 205
#define IDS_FRT_PRIVCACHE 206
#define IDS_FRT_PRIVCATALOG 207
#define IDS_FRT_PROBEUPDATE 211
#define IDS_FRT_PROBETEXT 242
#define IDS_FRT_PROBENUMBER 243
#define IDS_FRT_ISNULL 245

// Run time: the writing classes (UPDATE, INSERT, DELETE) and the form-wide routines.
#define IDS_FRT_KEYEQUALS 208
#define IDS_FRT_KEYAND 209
#define IDS_FRT_ROWIDEQUALS 210
#define IDS_FRT_VALUES 212
#define IDS_FRT_BINDPLACE 213
#define IDS_FRT_INSERTINTO 214
#define IDS_FRT_COLUMNITEM 215
#define IDS_FRT_DELETEFROM 216
#define IDS_FRT_ROWLOCKED 217
#define IDS_FRT_DBERRORCAPTION 218
#define IDS_FRT_DELETEFAILED 219
#define IDS_FRT_NOTUNIQUE 220
#define IDS_FRT_INSERTLOCKED 221
#define IDS_FRT_NOTNULL 222
#define IDS_FRT_CHANGEDBYOTHER 223
#define IDS_FRT_DELETEDBYOTHER 224
#define IDS_FRT_UPDATELONG 225
#define IDS_FRT_SETITEM 244
// Run time: applying edits and committing typed field values.
#define IDS_FRT_INSERTING 226
#define IDS_FRT_UPDATING 227
#define IDS_FRT_INSERTFAILED 229
#define IDS_FRT_DELETING 233
#define IDS_FRT_UPDATED 234
#define IDS_FRT_DELETED 235
#define IDS_FRT_INSERTED 236
#define IDS_FRT_PASSUNDONE 237
#define IDS_FRT_REQUIRED 89

// Run time: the table catalogue.
#define IDS_FRT_NONE 141

// Reports from forms (form_reports.cpp).
#define IDS_FORM_REPORTNOFILE 84
#define IDS_FORM_REPORTLISTED 85

// Run time: row caches and the form's queries.
#define IDS_FRT_DBWARNINGCAPTION 203
#define IDS_FRT_LOCKEDROW 204
#define IDS_FRT_NOMOREROWS 356
#define IDS_FRT_PENDINGEDITS 357

// Run time: the table dialog, generated fields and the form's rows copied into a file.
#define IDS_FRT_REMOVETABLE 98
#define IDS_FRT_COPYTOFILE 419

// Run time: query by example.
#define IDS_FRT_QBEENTER 318
#define IDS_FRT_QBESYNTAX 366
#define IDS_FRT_QBEMEMORY 367
#define IDS_FRT_QBECOMPLEX 368
#define IDS_FRT_QBEERROR 369
#define IDS_FRT_QBEDATATYPE 622

// Run time: values, their text and the table checks.
#define IDS_FRT_BADNUMBER 87
#define IDS_FRT_BADDATE 88
#define IDS_FRT_WRONGTYPE 90
// The data type names: IDS_FRT_TYPENAME + the type code.
#define IDS_FRT_TYPENAME 320

// Designer: design editing (hooks, clipboard, undo, tab order).
#define IDS_FORM_NOCOPY 145
#define IDS_FORM_UNDO_CUT 360
#define IDS_FORM_UNDO_COPY 361
#define IDS_FORM_UNDO_PASTE 362
#define IDS_FORM_UNDO_CREATE 375
#define IDS_FORM_UNDO_DELETE 376
#define IDS_FORM_UNDO_DUPLICATE 377
#define IDS_FORM_UNDO_MOVE 379
#define IDS_FORM_UNDO_SIZE 380
#define IDS_FORM_NOTOPLEVELTABLE 620
#define IDS_FORM_LABELOVERLAPS 801
#define IDS_FORM_LABELCAPTION 802
#define IDS_FORM_UNDO_UNAVAILABLE 819

// Run time: validation rules, key checks before an apply, initial values.
#define IDS_FRT_KEYMUSTEXIST 133
#define IDS_FRT_KEYNOTUNIQUE 134
#define IDS_FRT_KEYCHECKROW 135
#define IDS_FRT_KEYCHECKNEWROW 136
#define IDS_FRT_INITPREVIOUSROW 137
#define IDS_FRT_INITSYSTEMDATE 138
#define IDS_FRT_INITSYSTEMTIME 139
#define IDS_FRT_INITSYSTEMDATETIME 140
#define IDS_FRT_RULEVALUESET 371
#define IDS_FRT_RULEBELOW 372
#define IDS_FRT_RULEABOVE 373
#define IDS_FRT_RULERANGE 374
// Run time: lookups, the run-mode dialogs and the sort list (lookups.cpp, run_dialogs.cpp).
#define IDS_FRT_LOOKUPFAILED 144
#define IDS_FRT_CURRENTOBJECT 99
#define IDS_FRT_SEVERALOBJECTS 238
#define IDS_FRT_SORTCRITERION 370

// ---- Form designer: panels, the tool palette, menus and the conflict dialogs ----
#define IDS_FET_NOTRANSFER 65  // "Daten können nicht übertragen werden."
#define IDS_FET_PANELMOVE 91
#define IDS_FET_PANELCLOSE 92
#define IDS_FET_TABLERULE 239
#define IDS_FET_SOURCERULE 240
#define IDS_FET_CANNOTUNDO 363
#define IDS_FET_UNDOEDIT 382
// The palette's attribute list: IDS_FET_ATTRIBUTES + the item (0 to 11).
#define IDS_FET_ATTRIBUTES 399
#define IDS_FET_ATTRIBUTECOUNT 12
// The first bitmap of the palette's pointer tools; the object tools' is one further, both
// stepping by two.
#define IDB_FET_FIRSTTOOL 100
#define HELP_FET_TABLECONFLICT 26675
#define HELP_FET_COLUMNCONFLICT 26676

// Run time: the ribbons, edit and browse (ribbon.cpp, form_ribbon.rc). The object-kind
// texts of the design ribbon are 305 to 317, the buttons' hints 341 to 355 and the mode
// buttons' 7186, 7188 and 7192.
#define IDS_FRT_RIBBONKINDFIRST 305
#define IDS_FRT_EDITBUSY 411
#define IDS_FRT_DISCARDEDITS 412

// Form designer: the new-form wizard (wizard.cpp, form_wizard.rc). Template resources of
// type 3000 have ids 3000 to 3004, their texts 804 to 818; tree bitmaps 302 to 307.
#define IDS_FORM_TEMPLATE_INSTRUCTION 414
#define IDS_FORM_WIZARD_AVAILABLE 415
#define IDS_FORM_WIZARD_CHOSEN 416
#define IDS_FORM_TEMPLATE_ITEM 803
#define IDS_FORM_WIZARD_NOTGENERATED 820
#define IDS_FORM_WIZARD_CAPTION 821

// ---- Form designer: the link window and plan mode (link_plan.cpp, plan_mode.cpp, form_plan.rc) ----
#define IDS_FET_LINKREMOVETABLE 50
#define IDS_FET_LINKREMOVECOLUMN 51
#define IDS_FET_LINKPROMOTE 52
#define IDS_FET_LINKREMOVEMASTER 54
#define IDS_FET_LINKREMOVELAST 55
#define IDS_FET_LINKDELETEWHAT 93
#define IDS_FET_PLANMASTERCHANGED 94
#define IDS_FET_PLANDEPENDENTGONE 95
#define IDS_FET_PLANMARKSDROPPED 96
#define IDS_FET_PLANINSTRUCTION 97
#define IDS_FET_PLANWIZARDCHANGED 417
#define IDS_FET_PLANNOTLOADED 53
#define IDS_FET_PLANNOMASTER 418
#define HELP_FET_PLANCONFLICT 26674

// ---- Form designer: the attribute, column and list dialogs (attribute_dialogs.cpp,
// column_dialogs.cpp, list_dialogs.cpp, form_attr_dialogs.rc) ----
#define IDS_FET_NOLIST 56
#define IDS_FET_COLUMNLIST 57
#define IDS_FET_VALUELIST 58
#define IDS_FET_BADENTRY 59
#define IDS_FET_BADPICTURE 61
#define IDS_FET_DELETELOOKUP 62
#define IDS_FET_DELETECOLUMN 64

// ---- Form designer: the display page and the display dialogs (display_page.cpp,
// display_lists.cpp, display_dialogs.cpp, form_display.rc) ----
#define IDS_FET_BLACK 71
#define IDS_FET_BLUE 72
#define IDS_FET_CYAN 73
#define IDS_FET_YELLOW 74
#define IDS_FET_MAGENTA 75
#define IDS_FET_GREEN 76
#define IDS_FET_RED 77
#define IDS_FET_WHITE 78
#define IDS_FET_GRAY 700
#define IDS_FET_THICKNESS1 79
#define IDS_FET_THICKNESS2 80
#define IDS_FET_THICKNESS3 81
#define IDS_FET_THICKNESS4 82
#define IDS_FET_THICKNESS5 83
#define IDS_FET_STYLESOLID 579
#define IDS_FET_STYLEETCHED 580
#define IDS_FET_STYLENONE 581
#define IDS_FET_STYLEDROPSHADOW 582
#define IDS_FET_STYLERAISEDSHADOW 583

// ---- Form designer: the property dialogs and the preferences (property_dialogs.cpp, preferences.cpp, form_prop_dialogs.rc) ----
#define IDS_FET_PICTUREFILES 381
#define HELP_FET_EDITOBJPROP 26657
#define HELP_FET_MULTIOBJPROP 26658
#define HELP_FET_LISTOBJPROP 26659
#define HELP_FET_CHECKOBJPROP 26660
#define HELP_FET_RADIOOBJPROP 26661
#define HELP_FET_PICTUREOBJPROP 26662
#define HELP_FET_COLUMNOBJPROP 26663
#define HELP_FET_PREFERENCES 26683
