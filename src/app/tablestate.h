// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/countryrec.h"
#include "save/nametable.h"
#include "save/services.h"
#include "table/tablechanges.h"

namespace tovix::app {

// The lists and the order that the main window owns and the whole program works on.
struct TableState {
    explicit TableState(const save::CaseFold& fold) : CountryNames(fold), MarkedTags(fold) {}

    save::CountryList Countries;
    save::CountryNames CountryNames;
    order::MarkedTags MarkedTags;
    order::SortOrder SortOrder;
    // What changed between the table shown and the previous one of the same save.
    table::TableChanges Changes;
};

}  // namespace tovix::app
