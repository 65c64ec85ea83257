#pragma once
// The record in the browser: the same Store, kept in the page's IndexedDB database one
// row a key (platform/record_rows.h), each commit one transaction, so a closed tab or a
// killed browser loses at most the frame whose transaction had not finished. The page's
// script reads the rows before the game starts (pre.js); a store that is not a record is
// set aside under "damaged-N" and a fresh record starts; without IndexedDB the record
// lives in memory for the session. Each case is said once through the log.
#include <memory>

#include "platform/store.h"

namespace engine::web {

std::unique_ptr<Store> openWebStore(StoreLog log = {});

}  // namespace engine::web
