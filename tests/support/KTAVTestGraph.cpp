/*
 * Drives a tree of test units through its root: Run, Pause and the destructor act on the root
 * alone, while Init also calls each child directly.
 */
#include "tests/support/KTAVTestGraph.h"

KTAVTestGraph::KTAVTestGraph(const std::string& name)
    : mRoot(std::make_shared<KTAVTestUnit>(name, 0, 0))
{
}

KTAVTestGraph::~KTAVTestGraph()
{
    mRoot->Deinit();
}

KTAVResult KTAVTestGraph::Init()
{
    KTAVResult result = mRoot->Init();
    for (const auto& child : mChildren) {
        // Tested before each child, so a failure of the root or of an earlier child leaves the
        // remaining children uninitialised.
        if (!result.Succeeded())
            break;
        result = child->Init();
    }
    return result;
}

KTAVResult KTAVTestGraph::Connect(const KTAVUnitPtr& from, int outputPin, const KTAVUnitPtr& to, int inputPin)
{
    std::shared_ptr<KTAVUnitInputPin> pin = to->GetInputPin(inputPin);
    // An input pin that cannot be found is reported here, before the output side is touched.
    if (!pin)
        return KTAVResult::ErrNullPointer;
    return from->ConnectOutputPin(outputPin, pin);
}

KTAVResult KTAVTestGraph::Run()
{
    return mRoot->SetUnitState(KTAVUnitStateRunning);
}

KTAVResult KTAVTestGraph::Pause()
{
    return mRoot->SetUnitState(KTAVUnitStatePaused);
}
