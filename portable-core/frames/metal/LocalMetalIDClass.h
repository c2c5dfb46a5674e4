#pragma once

class ObjCClass;

// The marker class whose bundle holds the Metal backend's shader library.
ObjCClass* LocalMetalIDClass();
