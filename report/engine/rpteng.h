// The report engine's interface: the window class, its messages, object kinds,
// client notifications and the records passed by far pointer in lParam.
//
// A client creates an invisible window of the class "Orvek21:Report:Engine",
// registers a notification callback with RPXM_REGISTERCLIENT and drives the report
// model with SendMessage. The engine owns every record of the model; clients hold
// 16-bit object ids. Records passed by pointer belong to the caller and are read or
// filled during the call only.
#pragma once

#include <cstddef>

#include "platform/win/win_gdi.h"
#include "platform/win/win_types.h"

#define RPX_CLASSNAME "Orvek21:Report:Engine"

// ---- Object kinds (bits, so that a set of kinds is a mask) ----
#define RPXK_REPORT 1
#define RPXK_INPUT 2
#define RPXK_LEVEL 4
#define RPXK_BLOCK 8
#define RPXK_GRAPHIC 16
#define RPXK_LINE 32
#define RPXK_FIELD 64
#define RPXK_VARIABLE 128
#define RPXK_PICTURE 256
#define RPXK_TOTAL 512
#define RPXK_CROSSTAB 1024
#define RPXK_DEVICE 11  // kind of RPXN_DEVICECHANGED

// ---- Levels: slots of the band table ----
#define RPXLEVEL_DETAIL 0
#define RPXLEVEL_FIRSTGROUP 1
#define RPXLEVEL_LASTGROUP 8
#define RPX_MAXGROUPS RPXLEVEL_LASTGROUP  // break groups a report can have: levels 1 to 8
#define RPXLEVEL_REPORT 9
#define RPXLEVEL_PAGE 10
#define RPX_LEVELSLOTS 11

// ---- Block kinds ----
#define RPXBLOCK_HEADER 0
#define RPXBLOCK_DETAIL 1
#define RPXBLOCK_FOOTER 2

// ---- Client notifications (event numbers) ----
#define RPXN_CREATED 1
#define RPXN_DELETED 2
#define RPXN_DESTROYED 4
#define RPXN_CHANGED 5
#define RPXN_RUNENDED 6
#define RPXN_RUNSTARTED 7
#define RPXN_PAGEREADY 8
#define RPXN_EXPRCHANGED 9
#define RPXN_DEVICECHANGED 10
#define RPXN_GRIDCHANGED 11
#define RPXN_AUTOSELECTCHANGED 12
#define RPXN_PRINTBEGIN 13
#define RPXN_PRINTEND 14
#define RPXN_CLIPFORMAT 15
#define RPXN_PAGEHEADER 16
#define RPXN_DETAIL 22
#define RPXN_SAVEPAGESBEGIN 23
#define RPXN_SAVEPAGESEND 24
#define RPXN_RENDERBEGIN 25
#define RPXN_RENDEREND 26
#define RPXN_PROPCHANGED 27

// RPXN_CHANGED on the report: what changed (d).
#define RPXCHG_MARGINS 1
#define RPXCHG_PAGESIZE 2
#define RPXCHG_COLUMNS 4
#define RPXCHG_COLUMNGAP 8

// ---- Engine messages ----
#define RPXM_REGISTERCLIENT 1025
#define RPXM_UNREGISTERCLIENT 1026
#define RPXM_CREATEBLOCK 1027
#define RPXM_CREATELEVEL 1028
#define RPXM_CREATELEVELBLOCKS 1029
#define RPXM_CREATEINPUT 1030
#define RPXM_CREATEFIELD 1031
#define RPXM_CREATELINE 1032
#define RPXM_NEWREPORT 1033
#define RPXM_CREATEDEFAULTBANDS 1034
#define RPXM_DELETEOBJECT 1035
#define RPXM_ENUMOBJECTS 1036
#define RPXM_GETBLOCKINFO 1037
#define RPXM_GETLEVELINFO 1038
#define RPXM_GETINPUTINFO 1039
#define RPXM_GETFIELDINFO 1040
#define RPXM_GETLINEINFO 1041
#define RPXM_GETREPORTINFO 1042
#define RPXM_GETOBJECTSIZE 1043
#define RPXM_FIELDATPOINT 1044
#define RPXM_LINEATPOINT 1045
#define RPXM_OBJECTATPOINT 1046
#define RPXM_SETFIELDALIGN 1047
#define RPXM_SETOBJECTX 1048
#define RPXM_SETFIELDNAME 1049
#define RPXM_SETFIELDEXPR 1050
#define RPXM_SETOBJECTWIDTH 1051
#define RPXM_ENDRUN 1052
#define RPXM_STARTRUN 1053
#define RPXM_PAINTPAGE 1054
#define RPXM_FIRSTPAGE 1055
#define RPXM_NEXTPAGE 1056
#define RPXM_SETLEVELINPUT 1057
#define RPXM_SETFETCHPROC 1058
#define RPXM_SETLINEBREAK 1059
#define RPXM_PRINT 1060
#define RPXM_SETMARGINS 1061
#define RPXM_SETPAGESIZE 1062
#define RPXM_GETCLIENTDATA 1063
#define RPXM_SETCLIENTDATA 1064
#define RPXM_QUICKREPORT 1065
#define RPXM_GETMODIFIED 1066
#define RPXM_SETMODIFIED 1067
#define RPXM_SETBREAKMODE 1068
#define RPXM_GETBLOCKCAPTION 1069
#define RPXM_SETSORTCOUNT 1070
#define RPXM_SETOBJECTXWIDTH 1071
#define RPXM_GETFETCHPROC 1072
#define RPXM_SETLINESUPPRESS 1073
#define RPXM_SETLINEATEND 1074
#define RPXM_FILLFORMATLIST 1075
#define RPXM_CREATESORTGROUPS 1077
#define RPXM_MOVEFIELD 1078
#define RPXM_SETFIELDFONT 1079
#define RPXM_FILLFORMATCOMBO 1080
#define RPXM_FILLFUNCTIONLIST 1081
#define RPXM_FILLINPUTCOMBO 1082
#define RPXM_FINDINPUT 1083
#define RPXM_COMPLETEFONT 1084
#define RPXM_SETDEFAULTALIGN 1085
#define RPXM_SETDOCTITLE 1086
#define RPXM_SETAPPTITLE 1087
#define RPXM_FILLNAMELIST 1088
#define RPXM_SETZOOM 1089
#define RPXM_FILLFIELDFONTLIST 1090
#define RPXM_GETPAGENUMBER 1091
#define RPXM_LOADREPORT 1092
#define RPXM_SAVEREPORT 1093
#define RPXM_INPUTSDLG 1094
#define RPXM_GROUPSDLG 1095
#define RPXM_LINEDLG 1096
#define RPXM_PAGESETUPDLG 1097
#define RPXM_PRINTDLG 1098
#define RPXM_COPYOBJECTS 1099
#define RPXM_PASTEOBJECTS 1100
#define RPXM_MOVEOBJECTS 1101
#define RPXM_CREATEGRAPHIC 1102
#define RPXM_GETGRAPHIC 1103
#define RPXM_SETGRAPHIC 1104
#define RPXM_BOXDLG 1105
#define RPXM_GETKIND 1106
#define RPXM_SETFIELDWRAP 1107
#define RPXM_SETINPUTTYPE 1108
#define RPXM_RENAMEINPUT 1109
#define RPXM_FILLINPUTLIST 1110
#define RPXM_MOVELEVEL 1111
#define RPXM_KEYINPUTSFIRST 1112
#define RPXM_BORDERDLG 1113
#define RPXM_GETLINK 1114
#define RPXM_SETLINK 1115
#define RPXM_GETVERSION 1116
#define RPXM_SETFIELDFLAG10 1118
#define RPXM_SETINPUTPOS 1119
#define RPXM_SETOBJECTHEIGHT 1120
#define RPXM_SETOBJECTY 1121
#define RPXM_SETOBJECTYHEIGHT 1122
#define RPXM_GETLINKEDFIELDS 1123
#define RPXM_BATCHNOTIFY 1124
#define RPXM_GETDEFAULTFONT 1125
#define RPXM_GETDEFAULTALIGN 1126
#define RPXM_GETROOMRIGHT 1127
#define RPXM_DRAWFIELDTEXT 1128
#define RPXM_GETFONT 1129
#define RPXM_PRINTERSETUP 1130
#define RPXM_GETDEFAULTFORMAT 1131
#define RPXM_GETOUTPUTDC 1132
#define RPXM_GETPRINTERPORT 1133
#define RPXM_GETPRINTERDRIVER 1134
#define RPXM_GETPRINTERDEVICE 1135
#define RPXM_GETGRID 1136
#define RPXM_SETGRID 1137
#define RPXM_GETFUNCTIONCOUNT 1138
#define RPXM_GETFUNCTIONNAME 1139
#define RPXM_CHECKPRINTER 1140
#define RPXM_SETSHOWN 1141
#define RPXM_GETSHOWN 1142
#define RPXM_RELEASEFONT 1143
#define RPXM_SETCOLUMNS 1144
#define RPXM_GETCOLUMNS 1145
#define RPXM_SETCOLUMNGAP 1146
#define RPXM_GETCOLUMNGAP 1147
#define RPXM_GETBREAKMODE 1148
#define RPXM_SAVEPAGESDLG 1149
#define RPXM_COPYPAGESDLG 1150
#define RPXM_GETLANDSCAPE 1151
#define RPXM_SETLANDSCAPE 1152
#define RPXM_GETUSEDEFPRINTER 1153
#define RPXM_SETUSEDEFPRINTER 1154
#define RPXM_GETPALETTEON 1155
#define RPXM_SETPALETTEON 1156
#define RPXM_GETPALETTERECT 1157
#define RPXM_SETPALETTERECT 1158
#define RPXM_GETWINDOWRECT 1159
#define RPXM_SETWINDOWRECT 1160
#define RPXM_GETSHOWSTATE 1161
#define RPXM_SETSHOWSTATE 1162
#define RPXM_GETLINERECT 1163
#define RPXM_SETLINERECT 1164
#define RPXM_GETFIELDFLAG20 1165
#define RPXM_SETFIELDFLAG20 1166
#define RPXM_GETMINHEIGHT 1167
#define RPXM_SETMINHEIGHT 1168
#define RPXM_GETPRINTERPAPER 1169
#define RPXM_SETPRINTERPAPER 1170
#define RPXM_GETAUTOSELECT 1171
#define RPXM_SETAUTOSELECT 1172
#define RPXM_SETJOBTEXT 1173
#define RPXM_GETOBJECTPIXELS 1174
#define RPXM_GETLINETOP 1175
#define RPXM_SETCLIENTLONG 1176
#define RPXM_GETCLIENTLONG 1177
#define RPXM_GETPREVFIELD 1178
#define RPXM_SETHELPPATH 1179
#define RPXM_GETINPUT 1180
#define RPXM_ADDINPUT 1181
#define RPXM_BORDER2DLG 1182
#define RPXM_GETOPENMODE 1183
#define RPXM_GETINPUTCOUNTS 1184
#define RPXM_SETFIELDFLAGS 1185
#define RPXM_GETFIELDFLAGS 1186
#define RPXM_FITGRAPHICS 1187
#define RPXM_ADDLINEFORGRAPHICS 1188
#define RPXM_GETFIELDLINE 1189
#define RPXM_GETINPUTLEVEL 1190
#define RPXM_ISEXPRUSED 1191
#define RPXM_LINEATPOINT2 1192
#define RPXM_SETCONDITION 1193
#define RPXM_GETCONDITION 1194
#define RPXM_CREATEVARIABLE 1195
#define RPXM_GETVARIABLETYPE 1196
#define RPXM_SETVARIABLEVALUE 1197
#define RPXM_GETVARIABLESIZE 1198
#define RPXM_GETVARIABLEVALUE 1199
#define RPXM_FINDVARIABLE 1200
#define RPXM_GETVARIABLENAME 1201
#define RPXM_VARIABLESDLG 1202
#define RPXM_RENAMEVARIABLE 1203
#define RPXM_SETVARIABLETYPE 1204
#define RPXM_CREATEPICTURE 1205
#define RPXM_GETPICTURE 1206
#define RPXM_SETPICTURE 1207
#define RPXM_FITPICTURES 1208
#define RPXM_ADDLINEFORPICTURES 1209
#define RPXM_GETFIRSTPICTURE 1210
#define RPXM_PICTUREDLG 1211
#define RPXM_GETOBJCLIENT 1212
#define RPXM_GETPICTUREOBJECT 1213
#define RPXM_SETPICTUREOBJECT 1214
#define RPXM_GETPICTUREFLAG 1215
#define RPXM_LINKPICTUREINPUT 1216
#define RPXM_GETPICTUREINPUT 1217
#define RPXM_FILLOBJECTINPUTS 1218
#define RPXM_TOTALSDLG 1219
#define RPXM_BUILDEXPR 1220
#define RPXM_FILLTOTALLIST 1221
#define RPXM_TOTALDLG 1222
#define RPXM_FINDTOTAL 1223
#define RPXM_GETTOTALNAME 1224
#define RPXM_SETTOTALEXPR 1225
#define RPXM_GETTOTALEXPR 1226
#define RPXM_SETTOTALPERGROUP 1227
#define RPXM_GETTOTALPERGROUP 1228
#define RPXM_CREATETOTAL 1229
#define RPXM_SETTOTALFUNC 1230
#define RPXM_GETTOTALFUNC 1231
#define RPXM_SETTOTALRESET 1232
#define RPXM_GETTOTALRESET 1233
#define RPXM_RENAMETOTAL 1234
#define RPXM_FILLTOTALFUNCS 1235
#define RPXM_FILLTOTALRESETS 1236
#define RPXM_SAVEPAGES 1237
#define RPXM_SETREPORTTEXT 1238
#define RPXM_GETREPORTTEXT 1239
#define RPXM_COPYPAGES 1240
#define RPXM_SETFIELDTABS 1241
#define RPXM_GETFIELDTABCOUNT 1242
#define RPXM_GETFIELDTABS 1243
#define RPXM_BUILDLAYOUT 1244
#define RPXM_FILLXTABLIST 1246
#define RPXM_FINDXTAB 1248
#define RPXM_GETXTABNAME 1249
#define RPXM_CREATEXTAB 1250
#define RPXM_RENAMEXTAB 1251
#define RPXM_SETXTABRESET 1252
#define RPXM_GETXTABRESET 1253
#define RPXM_SETXTABSTATSELECT 1254
#define RPXM_GETXTABSTATSELECT 1255
#define RPXM_FILLXTABFUNCS 1256
#define RPXM_FILLXTABRESETS 1257
#define RPXM_TOTALFUNCCODE 1258
#define RPXM_XTABFUNCCODE 1259
#define RPXM_TOTALFUNCNAME 1260
#define RPXM_XTABFUNCNAME 1261
#define RPXM_SETXTABSTATFORMAT 1262
#define RPXM_GETXTABSTATFORMAT 1263
#define RPXM_SETXTABSUMMARY 1264
#define RPXM_GETXTABSUMMARY 1265
#define RPXM_SETXTABCELLEXPR 1266
#define RPXM_GETXTABCELLEXPR 1267
#define RPXM_SETXTABROWEXPRS 1268
#define RPXM_GETXTABROWEXPRS 1269
#define RPXM_SETXTABCOLEXPRS 1270
#define RPXM_GETXTABCOLEXPRS 1271
#define RPXM_TABSDLG 1272
#define RPXM_FILLTABGRID 1273
#define RPXM_FILLALIGNCOMBO 1274
#define RPXM_READALIGNCOMBO 1275
#define RPXM_SELECTALIGNCOMBO 1276
#define RPXM_CANPASTEFORMAT 1277
#define RPXM_PASTEFORMAT 1278
#define RPXM_SETMETRIC 1279
#define RPXM_SETXTABROWHEAD 1280
#define RPXM_GETXTABROWHEAD 1281
#define RPXM_SETXTABCOLHEAD 1282
#define RPXM_GETXTABCOLHEAD 1283
#define RPXM_SETXTABROWTEXT 1284
#define RPXM_GETXTABROWTEXT 1285
#define RPXM_SETXTABCOLTEXT 1286
#define RPXM_GETXTABCOLTEXT 1287
#define RPXM_ENUMOBJECTSMSG 1288
#define RPXM_RENDERFORMAT 1289
#define RPXM_RENDERALLFORMATS 1290
#define RPXM_RELEASECLIPPAGES 1291
#define RPXM_SETDATEFORMAT 1292
#define RPXM_SETOPENMODE 1293
#define RPXM_SETSTARTOPTION 1294
#define RPXM_SETFIELDTAB 1295
#define RPXM_GETOPTION1 1296
#define RPXM_SETOPTION1 1297
#define RPXM_GETPAGECACHE 1298
#define RPXM_SETPAGECACHE 1299
#define RPXM_SHOWCACHEDPAGE 1300
#define RPXM_SETBACKCOLOR 1301
#define RPXM_GETBACKCOLOR 1302
#define RPXM_SETFRAMECOLOR 1303
#define RPXM_GETFRAMECOLOR 1304
#define RPXM_SETTEXTCOLOR 1305
#define RPXM_GETTEXTCOLOR 1306
#define RPXM_EXPRCOMBO 1307
#define RPXM_GETCACHEDPEN 1308
#define RPXM_GETCACHEDBRUSH 1309
#define RPXM_COLORSDLG 1310
#define RPXM_SETLINEFLAG8 1311
#define RPXM_GETLINEFLAG8 1312
#define RPXM_SETXTABSTATHEADING 1313
#define RPXM_GETXTABSTATHEADING 1314
#define RPXM_SETXTABROWTOTALHEAD 1315
#define RPXM_GETXTABROWTOTALHEAD 1316
#define RPXM_SETXTABCOLTOTALHEAD 1317
#define RPXM_GETXTABCOLTOTALHEAD 1318
#define RPXM_SETXTABSTATNAMES 1319
#define RPXM_GETXTABSTATNAMES 1320
#define RPXM_GETXTABSTATNAME 1321
#define RPXM_SETREPORTFILENAME 1322
#define RPXM_SETXTABSTATORDER 1323
#define RPXM_GETXTABSTATORDER 1324
#define RPXM_SETOWNER 1325
#define RPXM_OPENREPORTFILE 1326
#define RPXM_SETOPTION2 1327
#define RPXM_GETOPTION2 1328
#define RPXM_REFRESHPREVIEW 1329
#define RPXM_SETEXPANDED 1330
#define RPXM_GETEXPANDED 1331
#define RPXM_GETINPUTATPOS 1332
#define RPXM_GETOPTION3 1333
#define RPXM_SETOPTION3 1334
// Posted by the report program to an engine dialog when the user asks for help;
// lParam is an RpxHelpProc, called with (1, 0, the dialog's help context).
#define RDXM_HELP 0x83FF

// ---- Callbacks ----
// Notification of a client: (client word, engine window, object id, event, kind, d, e).
// The answer is ignored.
typedef DWORD(CALLBACK* RpxClientCallback)(WORD clientWord, HWND engine, WORD id, WORD event,
                                           WORD kind, DWORD d, DWORD e);
// Enumeration callback of RPXM_ENUMOBJECTS: nonzero to go on.
typedef BOOL(CALLBACK* RpxEnumProc)(HWND engine, WORD id, WORD kind, WORD userWord);
// Data fetch procedures registered with RPXM_SETFETCHPROC; their arguments per slot
// belong to the report run.
typedef LONG(CALLBACK* RpxFieldFetchProc)(HWND engine, WORD reportId, WORD inputId, LPVOID cell,
                                          WORD inputIndex, DWORD inputLong, DWORD reportLong);
typedef LONG(CALLBACK* RpxRecordFetchProc)(HWND engine, WORD reportId, WORD mode, DWORD reportLong);

// The value of one input in a row, as a fetch callback fills it: the input's type
// (1 date/time, 3 number, 4 string, 5 object) and 13 value bytes: a DbNumber for
// types 1 and 3 (length 0 = NULL), the 16-bit global handle of a NUL-terminated text
// for type 4 (0 = NULL), the 32-bit object for type 5.
#pragma pack(push, 1)
struct RpxValueCell {
  WORD type;
  BYTE value[13];
};
#pragma pack(pop)
static_assert(sizeof(RpxValueCell) == 15);

typedef void(CALLBACK* RpxHelpProc)(WORD command, WORD zero, WORD context);
// ---- Records passed in lParam ----
// Records that hold pointers keep their fields and order with native pointers;
// records of numbers are packed with their byte layout.
struct RpxEnumParams {
  WORD kindMask;
  RpxEnumProc proc;
  WORD userWord;
};

#pragma pack(push, 1)
struct RpxEnumMsgParams {
  WORD kindMask;
  WORD targetWindow;
  WORD message;  // at least 1024
  WORD userWord;
};
// lParam of each message sent by RPXM_ENUMOBJECTSMSG.
struct RpxEnumMsgRecord {
  WORD engineWindow;
  WORD id;
  WORD kind;
  WORD userWord;
  BYTE zero[8];
};
// RPXM_GETKIND out: kind and sub-value (for an input its type).
struct RpxKindInfo {
  WORD kind;
  WORD subValue;
};
// RPXM_NEWREPORT: page size and margins, thousandths of an inch.
struct RpxPageRecord {
  WORD width;
  WORD height;
  WORD left;
  WORD top;
  WORD right;
  WORD bottom;
};
struct RpxMarginRecord {
  WORD left;
  WORD top;
  WORD right;
  WORD bottom;
};
struct RpxPageSizeRecord {
  WORD width;
  WORD height;
};
// RPXM_GETREPORTINFO out.
struct RpxReportInfo {
  WORD firstInput;
  WORD breakGroups;
  WORD pageWidth;
  WORD pageHeight;
  WORD left;
  WORD top;
  WORD right;
  WORD bottom;
  WORD inputs;
  WORD sortedInputs;
  WORD clipFormat;
  WORD exprContext;
  WORD notWritten;
  WORD lineHeight;
  WORD runActive;
  WORD pageNumber;
};
// RPXM_CREATELEVEL and RPXM_CREATELEVELBLOCKS in (number written back for groups).
struct RpxLevelCreate {
  WORD number;
  WORD keyInput;
  WORD breakMode;
};
// RPXM_GETLEVELINFO out.
struct RpxLevelInfo {
  WORD kind;
  WORD number;
  WORD keyInput;
  WORD breakMode;
};
// RPXM_CREATEBLOCK in.
struct RpxBlockCreate {
  WORD levelId;
  WORD blockKind;
  WORD breakMode;
};
// RPXM_GETBLOCKINFO out.
struct RpxBlockInfo {
  WORD kind;
  WORD blockKind;
  WORD levelNumber;
  WORD breakMode;
  WORD levelId;
  WORD firstLine;
  WORD firstGraphic;
  WORD width;
  WORD linesHeight;
  WORD lines;
};
// RPXM_CREATELINE in.
struct RpxLineCreate {
  WORD block;
  WORD previous;  // 0: at the top
  WORD breakMode;
  WORD suppressEmpty;  // bit 0
  WORD atEnd;          // bit 0
};
// RPXM_GETLINEINFO out (notWritten is left as given).
struct RpxLineInfo {
  WORD block;
  WORD previous;
  WORD next;
  WORD firstField;
  WORD height;
  WORD top;
  WORD baseline;
  WORD number;  // within the block, from 1
  WORD fields;
  WORD breakMode;
  WORD suppressEmpty;
  WORD atEnd;
  WORD notWritten;
  WORD borders[4];
};
// RPXM_CREATEFIELD in.
#define RPXFIELDC_BACKGROUNDTEXT 0x0001  // a background text: one line, as wide as its text
#define RPXFIELDC_SIMPLE 0x0002
#define RPXFIELDC_SIMPLEINPUT 0x0004
struct RpxFieldCreate {
  WORD line;
  WORD previous;  // 0: first of the line
  SHORT x;        // -1: chained to the previous field
  SHORT width;    // -1: automatic
  SHORT align;    // 0 to 2, -1: the report's default
  WORD expr;
  char format[64];
  SHORT wrap;
  WORD flags;
  BYTE notRead[8];
  BYTE flag10;
};
// Input types.
#define RPXTYPE_DATE 1
#define RPXTYPE_NUMBER 3
#define RPXTYPE_STRING 4
#define RPXTYPE_OBJECT 5
// RPXM_CREATEINPUT and RPXM_ADDINPUT in.
struct RpxInputCreate {
  WORD after;  // 0: first
  WORD type;
  WORD value;  // kept for the client
  char name[65];
};
// RPXM_GETINPUT out; RPXM_GETINPUTINFO has the first 18 characters of the name.
struct RpxInputRecord {
  WORD next;
  WORD previous;
  WORD type;
  WORD position;
  WORD value;
  char name[65];
};
struct RpxInputInfo {
  WORD next;
  WORD previous;
  WORD type;
  WORD position;
  WORD value;
  char name[19];
};
// RPXM_CREATEGRAPHIC in, and the change record of RPXM_SETGRAPHIC.
#define RPXGRAPHIC_BOX 0
#define RPXGRAPHIC_PICTURE 2
struct RpxGraphicRecord {
  WORD block;
  SHORT x;
  SHORT y;
  SHORT width;
  SHORT height;
  WORD borderStyle;  // 0 none, 1 single, 2 thick
  WORD frameWord;
  WORD options[4];
  WORD placement;
  WORD hScale;  // per cent
  WORD vScale;
  char fileName[144];
  WORD type;
};
// RPXM_GETGRAPHIC out (notWritten is left as given); slot is the loaded picture.
struct RpxGraphicInfo {
  WORD notWritten;
  WORD block;
  WORD next;
  SHORT x;
  SHORT y;
  SHORT width;
  SHORT height;
  WORD borderStyle;
  WORD frameWord;
  WORD options[4];
  WORD placement;
  WORD hScale;
  WORD vScale;
  WORD type;
  char fileName[144];
  BYTE slot[8];
};
// RPXM_CREATEPICTURE in and the change record of RPXM_SETPICTURE: a graphic record
// followed by the busy flag (read by creation only).
struct RpxPictureRecord {
  RpxGraphicRecord graphic;
  WORD busy;
};
// RPXM_GETPICTURE out: the graphic information followed by the busy flag.
struct RpxPictureInfo {
  RpxGraphicInfo graphic;
  WORD busy;
};
// A field's tab stops (RPXM_SETFIELDTABS, RPXM_GETFIELDTABS, RPXM_TABSDLG): a count,
// flags (bit 0: the repeating columns go on beyond the defined ones) and `count`
// entries. Blocks are 10 * count + 4 bytes.
#define RPXTABF_REPEAT 0x0001
struct RpxTabEntry {
  SHORT position;  // from the field's left edge
  SHORT width;
  WORD align;      // 0 left, 1 centred, 2 right
  WORD fourth;     // 0 to 2
  WORD repeat;     // 1: one of the repeated group
};
struct RpxTabBlock {
  SHORT count;
  WORD flags;
  RpxTabEntry entries[1];  // `count` of them
};
#define RPX_TABBLOCKSIZE(n) (4u + 10u * static_cast<unsigned>(n))
#pragma pack(pop)
static_assert(sizeof(RpxGraphicRecord) == 174 && sizeof(RpxGraphicInfo) == 186);
// RPXM_EXPRCOMBO: the expression combo service of a dialog (wParam the sub-code:
// 1 refill, 2 clear a "none" selection, 3 release, 4 build, 5 apply as condition,
// 6 read). The record is the dialog's; the service keeps its entry array and private
// expression in it.
#define RPXEC_HIDE 0x01         // hide the control while it is refilled
#define RPXEC_LISTBOX 0x02      // the control is a list box
#define RPXEC_ALL 0x04          // list every expression
#define RPXEC_NONEENTRY 0x08    // the first entry is the text, meaning none
#define RPXEC_NUMBERS 0x10      // only expressions of type number
#define RPXEC_INPUTS2 0x20      // also single inputs of sub-class 2
#define RPXEC_INPUTS4 0x40      // also single inputs of sub-class 4
struct RpxExprComboRecord {
  HINSTANCE module;  // of the first entry's text
  WORD textId;
  HWND owner;  // of the expression builder
  HWND control;
  WORD object;  // whose condition sub-code 5 sets
  BYTE flags;
  BYTE zero;
  HGLOBAL entries;  // one expression word per entry
  WORD current;
  WORD privateExpr;
};
#pragma pack(push, 1)
// RPXM_PRINTDLG out: the pages, draft, copies and output to a file chosen.
struct RpxPrintRecord {
  WORD pageMode;  // 1 all pages, 0 first to last
  WORD first;
  WORD last;
  WORD draft;
  WORD copies;
  WORD toFile;
};
// RPXM_COPYPAGESDLG out.
struct RpxCopyPagesRecord {
  WORD pageMode;
  WORD first;
  WORD last;
};
// RPXM_SAVEPAGESDLG: in the suggested name, out the pages, the format and the path.
struct RpxSavePagesRecord {
  WORD pageMode;
  WORD first;
  WORD last;
  WORD format;  // 1 RTF, 2 text
  char fileName[144];
};
// RPXM_BORDERDLG and RPXM_BORDER2DLG: styles 0 none, 1 single, 2 double, -1 none chosen.
struct RpxBorderRecord {
  SHORT left;
  SHORT top;
  SHORT right;
  signed char bottom;
  signed char inner;  // RPXM_BORDER2DLG only
};
// RPXM_COLORSDLG: colours 0x00BBGGRR, RPX_TRANSPARENT for no background.
#define RPX_TRANSPARENT 0x80000000u
struct RpxColorRecord {
  WORD kind;  // RPXK_LINE or RPXK_FIELD
  DWORD back;
  DWORD frame;
  DWORD text;
  WORD alternate;  // lines: alternate the background
  WORD sampleFont;
  BYTE carried[8];
};
#pragma pack(pop)
static_assert(sizeof(RpxPrintRecord) == 12 && sizeof(RpxBorderRecord) == 8 && sizeof(RpxColorRecord) == 26);
#pragma pack(push, 1)
// RPXM_BUILDLAYOUT: a default layout from a list of columns.
#define RPXLAYOUT_SNAP 0x01        // snap to the grid; break-group headers get captions
#define RPXLAYOUT_DELETEALL 0x02   // delete all items first
#define RPXLAYOUT_ASK 0x04         // ask before deleting
#define RPXLAYOUT_DATE 0x08        // the current date at the top right
#define RPXLAYOUT_PAGENUMBER 0x10  // the page number in the page footer
struct RpxLayoutColumn {
  WORD input;
  SHORT x;
  SHORT width;
  char caption[64];
  char picture[64];
  BYTE flags;  // bit 0: apply the font
  BYTE zero;
  WORD flag10;  // 0: leave it
  WORD captionAlign;
  WORD valueAlign;
  WORD zero2;
  LOGFONT font;  // heights in hundredths of a point
  SHORT pictureY;
  SHORT pictureHeight;
  WORD pictureBorder;
  BYTE zero3[8];
};
struct RpxLayoutRecord {
  char title[144];
  WORD indent;
  BYTE options;
  BYTE notRead;
  WORD count;
  RpxLayoutColumn columns[1];  // `count` of them
};
#pragma pack(pop)
static_assert(sizeof(RpxPictureRecord) == 176 && sizeof(RpxPictureInfo) == 188);
static_assert(sizeof(RpxTabEntry) == 10 && sizeof(RpxLayoutColumn) == 208 && offsetof(RpxLayoutRecord, columns) == 150);
static_assert(sizeof(RpxLineInfo) == 34 && sizeof(RpxFieldCreate) == 89);

// RPXM_GETFIELDINFO: the display text goes into text (size bytes with the NUL)
// when given; flags bits 0 to 2 are written, the others left as given.
struct RpxFieldInfo {
  WORD line;
  WORD next;
  WORD position;
  SHORT left;
  SHORT top;
  SHORT right;
  SHORT bottom;
  WORD expr;
  SHORT x;
  SHORT width;
  SHORT wrap;
  WORD align;
  char* text;
  WORD textSize;
  char format[64];
  LOGFONT font;
  WORD flags;
  WORD borders[4];
  WORD flag10;
};

static_assert(sizeof(RpxEnumMsgRecord) == 16 && sizeof(RpxPageRecord) == 12);
static_assert(sizeof(RpxReportInfo) == 32 && sizeof(RpxBlockInfo) == 20);

// RPXM_GETCLIENTDATA (tag out, size in / length out) and RPXM_SETCLIENTDATA.
struct RpxClientDataRecord {
  WORD tag;
  WORD size;
  LPVOID data;
};

// ---- Exports ----
extern "C" {
LRESULT CALLBACK RPXWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
SHORT RPXGETSCREENINCHES(SHORT value, BOOL vertical);
SHORT RPXGETSCREENPIXELS(SHORT value, BOOL vertical);
int LIBMAIN(HINSTANCE module, WORD dataSegment, WORD heapSize, LPSTR commandLine);
int WEP(int exitCode);
}
