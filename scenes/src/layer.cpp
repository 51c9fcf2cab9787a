// Layer placeholder until its first component lands; keeps the static library non-empty.
namespace scenes_layer { int placeholder = 0; }
