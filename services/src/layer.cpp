// Layer placeholder until its first component lands; keeps the static library non-empty.
namespace services_layer {
int placeholder = 0;
}
