#pragma once

#include <QString>
#include <QStringList>

// The store worker, built beside the tests.
QString storeWorker();

// Runs the store worker (tests/support/store_worker.cpp) with `arguments` until it says it
// stopped at `phase` ("NAME", or "NAME#N" for the Nth time), then kills it there. Returns
// an empty text when it did; otherwise what went wrong, with what the worker said.
QString killAt(const QString& worker, const QStringList& arguments, const QString& phase);
