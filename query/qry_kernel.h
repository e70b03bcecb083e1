// The kernel's headers the query module works with, gathered: documents, database,
// services, the result table, transfers, DDE and OLE, and the object library's client
// registration.
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/objlib/objlib.h"
#include "platform/win/win.h"
