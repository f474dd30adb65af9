#pragma once

// A fake receiver with list tables: it records every list entry staged and
// what each commit would have sent, and can refuse a staging, a commit or the
// table read. The "receiver's" tables are what the last successful commit
// left; readLists brings them back into both copies.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "receiver/EnumeratedReceiverParameter.h"
#include "tests/support/FakeReceiver.h"

class TableFakeReceiver : public FakeReceiver {
public:
    using FakeReceiver::FakeReceiver;

    // List `id` as the receiver holds it; `read` false: the login's table read
    // never brought it in.
    TableFakeReceiver& list(int id, const std::vector<std::string>& texts, bool read = true)
    {
        List& table = lists[id];
        table.device = texts;
        table.current.clear();
        table.pending.clear();
        for (const std::string& text : texts) {
            table.current.push_back(makeEntry(id));
            table.pending.push_back(makeEntry(id));
            if (read) {
                table.current.back()->set(text);
                table.pending.back()->set(text);
            }
        }
        return *this;
    }

    // What the test controls.
    bool tablesReadable = true;
    int refuseStagingNumber = -1; // the n-th setListValue (from 0) is refused
    // The liveness test answers this many more times (-1: always).
    int answersLeft = -1;
    // This liveness test (from 0) finds no answer; the ones after it answer again.
    int silentTest = -1;

    // What the test observes: "PID[3]=100" per staging accepted.
    std::vector<std::string> staged;
    // Per commit of a table change, the stagings it sent (or would have).
    std::vector<std::vector<std::string>> tableCommits;
    int stagingCalls = 0;
    int discards = 0;
    int livenessTests = 0;

    // The receiver's copy, as the last successful commit left it.
    std::string device(int id, int index) { return lists[id].device.at(static_cast<size_t>(index)); }

    bool isResponding(int timeoutMs) override
    {
        const int test = livenessTests++;
        if (answersLeft == 0 || test == silentTest) {
            return false;
        }
        if (answersLeft > 0) {
            --answersLeft;
        }
        return FakeReceiver::isResponding(timeoutMs);
    }
    bool readLists() override
    {
        FakeReceiver::readLists();
        if (!tablesReadable) {
            return false;
        }
        for (auto& [id, table] : lists) {
            for (size_t i = 0; i < table.device.size(); ++i) {
                table.current[i]->set(table.device[i]);
                table.pending[i]->set(table.device[i]);
            }
            setPendingChanged(id, false);
        }
        sinceCommit.clear();
        return true;
    }
    bool setListValue(int id, int index, const std::string& text) override
    {
        const int call = stagingCalls++;
        ParameterValue* entry = find(id, index, true);
        if (entry == nullptr || call == refuseStagingNumber) {
            return false;
        }
        entry->set(text);
        setPendingChanged(id, true);
        const std::string record = std::string(parameterName(id)) + "[" + std::to_string(index) + "]=" + text;
        staged.push_back(record);
        sinceCommit.push_back(record);
        return true;
    }
    ParameterValue* getListValue(int id, int index, int which) override
    {
        ParameterValue* current = find(id, index, false);
        if (current == nullptr) {
            return &emptyValue;
        }
        ParameterValue* pending = find(id, index, true);
        return which != 0 && pending->valid ? pending : current;
    }
    bool commit(int which) override
    {
        std::vector<int> changedLists;
        for (auto& [id, table] : lists) {
            if (isPendingChanged(id)) {
                changedLists.push_back(id);
                setPendingChanged(id, false);
            }
        }
        if (!sinceCommit.empty() || !changedLists.empty()) {
            tableCommits.push_back(sinceCommit);
        }
        const bool accepted = FakeReceiver::commit(which);
        if (!accepted) {
            for (int id : changedLists) {
                setPendingChanged(id, true);
            }
            return false;
        }
        for (int id : changedLists) {
            List& table = lists[id];
            for (size_t i = 0; i < table.device.size(); ++i) {
                table.device[i] = table.pending[i]->text;
                table.current[i]->set(table.pending[i]->text);
            }
        }
        sinceCommit.clear();
        return true;
    }
    void discardPendingListChanges() override
    {
        ++discards;
        for (auto& [id, table] : lists) {
            for (size_t i = 0; i < table.pending.size(); ++i) {
                if (table.current[i]->valid) {
                    table.pending[i]->set(table.current[i]->text);
                } else {
                    table.pending[i]->valid = false;
                }
            }
        }
        sinceCommit.clear();
    }

private:
    struct List {
        std::vector<std::string> device;
        std::vector<std::unique_ptr<ParameterValue>> current;
        std::vector<std::unique_ptr<ParameterValue>> pending;
    };

    static std::unique_ptr<ParameterValue> makeEntry(int id)
    {
        if (id == RAW_FORWARD_FLAG || id == CA_PROGRAM_STATUS) {
            return std::make_unique<EnumeratedReceiverParameter>(id);
        }
        return std::make_unique<ParameterValue>();
    }

    ParameterValue* find(int id, int index, bool pending)
    {
        auto found = lists.find(id);
        if (found == lists.end() || index < 0 || static_cast<size_t>(index) >= found->second.current.size()) {
            return nullptr;
        }
        return (pending ? found->second.pending : found->second.current)[static_cast<size_t>(index)].get();
    }

    std::map<int, List> lists;
    std::vector<std::string> sinceCommit;
};
