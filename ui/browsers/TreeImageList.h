// The image list of the library trees: image 0 a white 16 by 16 square, then
// one 16 by 16 icon per picture of the resource archive, in the order given.
#pragma once

#include <initializer_list>

class wxImageList;

// A new list (the tree that takes it owns it). A picture that is missing or
// does not decode gets the white square, so that the indices hold; one of
// another size is scaled to 16 by 16.
wxImageList* MakeTreeImageList(std::initializer_list<const wchar_t*> pictures);
