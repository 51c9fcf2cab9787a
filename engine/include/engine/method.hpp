#pragma once
// Methods a behaviour lets others reach by name: delayed calls, button bindings set in a scene,
// animation events and the runner's `call`. Each class lists its methods once, name next to the
// member function, so the name used in a scene and the method it reaches cannot drift apart.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/object.hpp"

namespace eng {

class Behaviour;
class GameObject;
struct AudioClip;

enum class ArgKind { None, Int, Float, String, Object, Clip };

// The constant argument a binding carries (a scene's button passing a level number, a panel, the
// sound a button plays, ...).
using Arg = std::variant<std::monostate, int, float, std::string, Ref<GameObject>,
                         std::shared_ptr<const AudioClip>>;

struct Method {
    std::string name;
    ArgKind kind = ArgKind::None;
    std::function<void(Behaviour&, const Arg&)> call;
};

template <class T>
struct Bind {
    Method method;
    Bind(const char* name, void (T::*f)())
        : method{name, ArgKind::None,
                 [f](Behaviour& b, const Arg&) { (static_cast<T&>(b).*f)(); }} {}
    Bind(const char* name, void (T::*f)(int))
        : method{name, ArgKind::Int, [f](Behaviour& b, const Arg& a) {
                     (static_cast<T&>(b).*f)(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
                 }} {}
    // A flag is bound as a whole number (0 false, anything else true), as scenes and scripts
    // write it.
    Bind(const char* name, void (T::*f)(bool))
        : method{
              name, ArgKind::Int, [f](Behaviour& b, const Arg& a) {
                  (static_cast<T&>(b).*f)(std::holds_alternative<int>(a) && std::get<int>(a) != 0);
              }} {}
    Bind(const char* name, void (T::*f)(float))
        : method{name, ArgKind::Float, [f](Behaviour& b, const Arg& a) {
                     float v = 0;
                     if (auto p = std::get_if<float>(&a)) v = *p;
                     if (auto p = std::get_if<int>(&a)) v = static_cast<float>(*p);
                     (static_cast<T&>(b).*f)(v);
                 }} {}
    Bind(const char* name, void (T::*f)(std::string))
        : method{name, ArgKind::String, [f](Behaviour& b, const Arg& a) {
                     auto p = std::get_if<std::string>(&a);
                     (static_cast<T&>(b).*f)(p ? *p : std::string());
                 }} {}
    Bind(const char* name, void (T::*f)(Ref<GameObject>))
        : method{name, ArgKind::Object, [f](Behaviour& b, const Arg& a) {
                     auto p = std::get_if<Ref<GameObject>>(&a);
                     (static_cast<T&>(b).*f)(p ? *p : Ref<GameObject>());
                 }} {}
    Bind(const char* name, void (T::*f)(std::shared_ptr<const AudioClip>))
        : method{name, ArgKind::Clip, [f](Behaviour& b, const Arg& a) {
                     auto p = std::get_if<std::shared_ptr<const AudioClip>>(&a);
                     (static_cast<T&>(b).*f)(p ? *p : nullptr);
                 }} {}
};

class MethodTable {
  public:
    MethodTable() = default;
    template <class T>
    static MethodTable of(std::initializer_list<Bind<T>> binds) {
        MethodTable t;
        for (const auto& b : binds) t.methods_.push_back(b.method);
        return t;
    }
    // A derived class's table: the base class's methods (`Base::methods()`, called by its
    // qualified name) and then its own; one of its own with a base method's name replaces it.
    template <class T>
    static MethodTable of(const MethodTable& base, std::initializer_list<Bind<T>> binds) {
        MethodTable t = base;
        for (const auto& b : binds) {
            std::erase_if(t.methods_, [&](const Method& m) { return m.name == b.method.name; });
            t.methods_.push_back(b.method);
        }
        return t;
    }
    const Method* find(std::string_view name) const {
        for (const auto& m : methods_)
            if (m.name == name) return &m;
        return nullptr;
    }
    const std::vector<Method>& all() const { return methods_; }

  private:
    std::vector<Method> methods_;
};

}  // namespace eng
