#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/FrameConversionHash.h"
#include "portable-core/frames/core/AppendValueText.h"

CAbstractFrameConversionNode::CAbstractFrameConversionNode(const CAbstractFrameConversionNodeArgs& args,
                                                           const CAbstractFrameConversionNodeFactory* factory)
    : mConversion(*args.mConversion), mFactory(factory), mCost(args.mCost)
{
    if (args.mSourceNode)
        mSourceNode = *args.mSourceNode;
    if (args.mDestNode)
        mDestNode = *args.mDestNode;
    const CAbstractFrameConversionNodeFactoryKey& key = factory->GetKey();
    if (mConversion.GetSource().mAliasMode == kFrameAliasModeAliasOrBlit)
        mConversion.GetSource().mAliasMode = (key.mAliasModes & 1) ? kFrameAliasModeAlias : kFrameAliasModeBlit;
    if (mConversion.GetDest().mOperation == kFrameOpModeAssignOrConstruct)
        mConversion.GetDest().mOperation = (key.mDestOperations & 2) ? kFrameOpModeConstruct : kFrameOpModeAssign;
    mConversion.GetDest().mSpec.FillUnspecified(mConversion.GetSource().mSpec);
    if (mSourceNode)
        mCost += mSourceNode->mCost;
    if (mDestNode)
        mCost += mDestNode->mCost;
}

CAbstractFrameConversionNode::~CAbstractFrameConversionNode()
{
    mDestNode = nullptr;
    mSourceNode = nullptr;
}

const char* CAbstractFrameConversionNode::GetTypeName() const
{
    return mFactory ? mFactory->GetName() : "";
}

void CAbstractFrameConversionNode::Print(CLogText& text) const
{
    text.Append("[ConvNode:");
    AppendValueText(text, this);
    text.Append(" Type:");
    text.Append(GetTypeName());
    text.AppendFormat(16, " Cost:%d", mCost);
    text.Append(" Conversion:");
    mConversion.Print(text);
    if (mSourceNode) {
        text.Append(" SourceNode:");
        mSourceNode->Print(text);
    }
    if (mDestNode) {
        text.Append(" DestNode:");
        mDestNode->Print(text);
    }
    text.Append("]");
}

void CAbstractFrameConversionNode::PrintFields(CLogText& text) const
{
    text.Append("Type:");
    text.Append(GetTypeName());
    text.AppendFormat(16, " Cost:%d", mCost);
    text.Append(" Conversion:");
    mConversion.Print(text);
    if (mSourceNode) {
        text.Append(" Source:[");
        mSourceNode->PrintFields(text);
        text.Append("]");
    }
    if (mDestNode) {
        text.Append(" Dest:[");
        mDestNode->PrintFields(text);
        text.Append("]");
    }
}

void CAbstractFrameConversionNode::PrintChain(CLogText& text, bool fromOutput) const
{
    if (mDestNode) {
        mDestNode->PrintChain(text, true);
        text.Append("<-");
    }
    text.Append(GetTypeName());
    text.Append("(");
    if (mSourceNode)
        mSourceNode->PrintChain(text, fromOutput);
    else
        text.Append(fromOutput ? "output" : "input");
    text.Append(")");
}

int CAbstractFrameConversionNode::PrintPath(CLogText& text) const
{
    int steps = 1;
    if (mSourceNode) {
        steps += mSourceNode->PrintPath(text);
        text.Append(" ===> ");
    }
    if (mDestNode) {
        steps += mDestNode->PrintPath(text);
        text.Append(" ===> ");
    }
    text.Append(GetTypeName());
    return steps;
}

bool CAbstractFrameConversionNode::IsEqual(const CAbstractFrameConversionNode& other) const
{
    if (!mConversion.IsEqual(other.mConversion) || mCost != other.mCost || mFactory != other.mFactory)
        return false;
    if (!mSourceNode != !other.mSourceNode || !mDestNode != !other.mDestNode)
        return false;
    if (mSourceNode && !mSourceNode->IsEqual(*other.mSourceNode))
        return false;
    return !mDestNode || mDestNode->IsEqual(*other.mDestNode);
}

NoxHash128State CAbstractFrameConversionNode::GetHash() const
{
    NoxHash128State hash = mConversion.GetHash();
    if (mSourceNode)
        CombineFrameConversionHash(hash, mSourceNode->GetHash());
    if (mDestNode)
        CombineFrameConversionHash(hash, mDestNode->GetHash());
    return hash;
}
