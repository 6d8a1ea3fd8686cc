#include "engine/person.h"

namespace oravel {

std::string sexLabel(Sex sex) {
    return sex == Sex::male ? "Male" : "Female";
}

Json Person::toJson() const {
    Json json = Json::object();
    json["name"] = name;
    json["sex"] = sexLabel(sex);
    json["age"] = age;
    json["mainComplaints"] = mainComplaints ? Json(*mainComplaints) : Json(nullptr);
    return json;
}

} // namespace oravel
