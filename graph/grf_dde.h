// The graph's DDE data link: a child window of "Orvek:DDE:Client" per conversation with
// another document's DDE server (the kernel's "Orvek:DDEServer"), and the link texts the
// graph keeps in its settings.
//
// A client window goes:
//   idle --initiate acknowledged--> pending, data asked for (state 3, WM_DDE_REQUEST posted)
//   --first WM_DDE_DATA--> current (the previous current client is closed), advise posted
//   (state 1) --advise acknowledged--> advise loop (state 0, advise atom kept)
//   --WM_DDE_DATA as the source changes-- ... --WM_CLOSE--> unadvise (state 2) and
//   terminate posted, server forgotten --server's WM_DDE_TERMINATE--> destroyed.
// The server may end first (its terminate while it is still known): the client answers,
// the graph keeps its last chart and shows that the link is gone.
// Invariants: a graph has at most one current and one pending client; a client's data
// block is the transfer block of its last data (a copy the client owns), and the graph's
// current data block is its current client's block or 0.
#pragma once

#include "platform/appkrn/appkrn_dde.h"
#include "platform/win/win.h"

// Window words of a client window.
#define GRF_CW_SERVER 0
#define GRF_CW_DATA 2
#define GRF_CW_ROWBUFFER 4
#define GRF_CW_STATE 6
#define GRF_CW_ADVISEATOM 8
#define GRF_CW_ITEMATOM 10
#define GRF_CW_MAP 12
#define GRF_CW_EXTRA 14

#define GRF_CLIENT_IDLE 0
#define GRF_CLIENT_ADVISING 1
#define GRF_CLIENT_UNADVISING 2
#define GRF_CLIENT_REQUESTED 3

// Offers the link of a new graph to the document that serves data (the active one, or a
// window on the same document): FALSE when the user cancelled (the graph is not made).
BOOL GrfOfferLink(HWND window);
BOOL GrfEstablishLink(HWND window, LPCSTR application, LPCSTR topic, LPCSTR item, HGLOBAL map, BOOL ask);
void GrfLinkDialog(HWND window);
BOOL GrfRelinkStored(HWND window);
int GrfGetLinkBlock(HWND window, GraphLinkBlock* block);
void GrfSetLinkTexts(HWND window, const GraphLinkBlock* block);
// KDM_CLOSE: TRUE when conversations had to be closed first (KDM_CLOSE comes back).
BOOL GrfCloseLinks(HWND window, LPARAM closeParameter);
// A graph that is not made: its clients go at once.
void GrfCloseLinksAtOnce(HWND window);
void GrfSaveUntitledSource(HWND window);
// The document that serves the graph's data (named in the current data block), or 0.
HWND GrfSourceWindow(HWND window);
void GrfSourceTitle(HWND window, LPSTR buffer, int size);
// GDM_DATAREADY (grf_columns.cpp).
void GrfOnDataReady(HWND window, WPARAM wParam, LPARAM lParam);
extern "C" LRESULT CALLBACK DDECLIENTWNDPROC(HWND client, UINT message, WPARAM wParam, LPARAM lParam);
