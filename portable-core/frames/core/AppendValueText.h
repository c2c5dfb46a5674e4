#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/text/CLogText.h"

class CAbstractFrame;
class CAbstractFrameDevice;
class CAbstractFrameConversionNode;
class CAbstractLibraryLoaderSet;
class CAbstractSupportFactory;

// Values in log lines: a pointer as "(<type> *) <address>", a counted pointer
// as "<counted-pointer type> @ <address of the counted pointer>".
void AppendValueText(CLogText& text, const void* value);
void AppendValueText(CLogText& text, const CAbstractFrame* value);
void AppendValueText(CLogText& text, const CAbstractFrameConversionNode* value);
void AppendValueText(CLogText& text, const CCountedPtr<CAbstractFrameDevice>& value);
void AppendValueText(CLogText& text, const CCountedPtr<CAbstractLibraryLoaderSet>& value);
void AppendValueText(CLogText& text, const CCountedPtr<CAbstractSupportFactory>& value);
