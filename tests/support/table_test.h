// Tables of cases: each row an input and what is expected of it, with a
// name where the input alone does not say what the row is for. The runners
// report a failing row by its place in the table and its name (or its
// input, printed as GoogleTest prints values), under the line that ran it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

namespace testing_support {

template <class In, class Out = In>
struct TestCase {
    TestCase(In in, Out out) : input(std::move(in)), expected(std::move(out)) {}
    TestCase(std::string rowName, In in, Out out)
        : name(std::move(rowName)), input(std::move(in)), expected(std::move(out)) {}

    std::string name;
    In input;
    Out expected;
};

// Calls `check(row)` for every row of `table`, each under a trace naming the row.
template <class Table, class Check>
void forEachCase(const Table& table, Check check, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    const size_t rows = static_cast<size_t>(std::distance(std::begin(table), std::end(table)));
    size_t place = 0;
    for (const auto& row : table) {
        ++place;
        const std::string what = row.name.empty() ? ::testing::PrintToString(row.input) : row.name;
        const ::testing::ScopedTrace trace(
            file, line, "row " + std::to_string(place) + " of " + std::to_string(rows) + ": " + what);
        check(row);
    }
}

// Expects `f(row.input) == row.expected` of every row.
template <class Table, class F>
void expectEachCase(const Table& table, F f, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    forEachCase(
        table,
        [&](const auto& row) {
            const auto got = f(row.input);
            if (!(got == row.expected))
                ADD_FAILURE_AT(file, line) << "gives " << ::testing::PrintToString(got) << "\n expected "
                                           << ::testing::PrintToString(row.expected);
        },
        file, line);
}

}  // namespace testing_support
