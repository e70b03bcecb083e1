// The application kernel's services, one header per family.
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_help.h"
