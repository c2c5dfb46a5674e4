#pragma once

#include "engine/units/KTAVUnitInputPin.h"
#include "tests/support/KTAVTestUnits.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A graph of test units under one container unit: Add makes a child owned by
// the container, in the order the test adds them, with a shared event log of
// state changes; Connect joins an output pin to an input pin; Run and Pause
// step the container, which passes the state to its children in the unit
// graph's order. Everything is deinitialised when the graph goes.
class KTAVTestGraph {
public:
    explicit KTAVTestGraph(const std::string& name = "Graph");
    ~KTAVTestGraph();
    KTAVTestGraph(const KTAVTestGraph&) = delete;
    KTAVTestGraph& operator=(const KTAVTestGraph&) = delete;

    template <class Unit, class... Args>
    std::shared_ptr<Unit> Add(Args&&... args)
    {
        auto unit = std::make_shared<Unit>(std::forward<Args>(args)...);
        unit->SetOwner(mRoot);
        unit->SetEventLog(mLog);
        mRoot->AddChildUnit(unit);
        mChildren.push_back(unit);
        return unit;
    }

    // Initialises the container and then each child in the order added;
    // the first failure is the answer.
    KTAVResult Init();
    KTAVResult Connect(const KTAVUnitPtr& from, int outputPin, const KTAVUnitPtr& to, int inputPin);
    KTAVResult Run();
    KTAVResult Pause();

    // "<unit>:<state>" for each state change that reached a child.
    std::vector<std::string> Events() { return mLog->Events(); }
    void ClearEvents() { mLog->Clear(); }
    const std::shared_ptr<KTAVTestUnit>& Root() const { return mRoot; }

private:
    std::shared_ptr<KTAVTestEventLog> mLog = std::make_shared<KTAVTestEventLog>();
    std::shared_ptr<KTAVTestUnit> mRoot;
    std::vector<KTAVUnitPtr> mChildren;
};
