#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/FrameConversionHash.h"
#include "portable-core/frames/core/AppendValueText.h"
#include "portable-core/imageconversion/ImageValueNames.h"
#include "portable-core/imageconversion/ValueDescriptions.h"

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

void CAbstractFrameConversionNode::PrintChangeSummary(CLogText& text, bool fromOutput) const
{
    CAbstractFrameConversion c = mConversion;
    if (mSourceNode)
        c.GetSource().mSpec.FillUnspecified(mSourceNode->mConversion.GetDest().mSpec);
    if (mDestNode)
        c.GetDest().mSpec.FillUnspecified(mDestNode->mConversion.GetSource().mSpec);
    const CAbstractFrameSpec& source = c.GetSource().mSpec;
    const CAbstractFrameSpec& dest = c.GetDest().mSpec;
    const CImageConversionOptions& options = c.mOptions;

    if (mSourceNode) {
        mSourceNode->PrintChangeSummary(text, fromOutput);
        text.Append(" ===> ");
    } else if (!fromOutput) {
        source.Print(text);
        text.Append(" ===> ");
    }
    text.Append(GetTypeName());
    if (!source.IsEqual(dest))
        source.PrintChanges(text, dest);
    if (c.GetSource().mStore)
        text.Append(", SourceStore");
    if (c.GetDest().mStore)
        text.Append(", DestStore");
    if (options.mDropField != kDropFieldAuto) {
        text.Append(", DropField:");
        text.Append(GetDropFieldName(options.mDropField));
    }
    if (!options.mOverscanRect.IsEmpty()) {
        text.Append(", Overscan:");
        text.Append(GetOverscanModeName(options.mOverscanMode));
        text.Append("/");
        PrintImageRect(text, options.mOverscanRect);
    }
    if (options.mScalingMode != kScalingAuto) {
        text.Append(", Scaling:");
        text.Append(GetImageScalingModeName(options.mScalingMode));
    }
    if (!options.mDestRect.IsEmpty()) {
        text.Append(", DestRect:");
        PrintImageRect(text, options.mDestRect);
    }
    if (options.mBrightness != 0 || options.mContrast != 0 || options.mSaturation != 0)
        text.Append(", ColorAdjustment");
    if (options.mRotation != kRotationUnchanged) {
        text.Append(", Rotation:");
        text.Append(GetImageRotationName(options.mRotation));
    }
    if (mDestNode) {
        text.Append(" ===> ((( ");
        mDestNode->PrintChangeSummary(text, true);
        text.Append(" )))");
    } else if (fromOutput) {
        text.Append(" ===> ");
        dest.Print(text);
    }
}

bool CAbstractFrameConversionNode::PerformWithSourceNode(CAbstractFrameConversionRunState&, const CAbstractFramePtr&,
                                                         const CAbstractFramePtr&) const
{
    return false;
}
